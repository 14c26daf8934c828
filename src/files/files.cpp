// Files of a run on the system's descriptors: reading the input, replacing the output
// through a temporary file, the same-file check and the signal handlers that take the
// temporary file away again.
#include "files.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <ios>
#include <utility>

#include "descriptor.h"

namespace velprep {

// A temporary file of a run as the signal handlers see it: a fixed buffer, since a handler
// may neither allocate nor take locks.
struct TemporaryFile {
  char path[PATH_MAX + 64];
  volatile sig_atomic_t exists;
};

namespace {

// A run has four files to replace at most: its output, its map, its SARIF log and its
// dependency file.
TemporaryFile temporaryFiles[4];

// The signals that end a process by default and may come from outside it: from the
// terminal, from kill, from a timer or a limit of its own. Faults of the program itself
// (SIGSEGV, SIGABRT and the like) are left alone. The real-time signals end it too.
constexpr int kEndingSignals[] = {
    SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU,
#ifdef SIGIO
    SIGIO,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};

sigset_t EndingSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : kEndingSignals) sigaddset(&set, signal);
#ifdef SIGRTMIN
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) sigaddset(&set, signal);
#endif
  return set;
}

extern "C" void OnEndingSignal(int signal) {
  for (const TemporaryFile& file : temporaryFiles) {
    if (file.exists) ::unlink(file.path);
  }
  // The handler was reset on entry: the signal, raised again, ends the process once
  // this handler returns, as it would have without velprep's handler.
  ::raise(signal);
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

int AccessError(const std::string& path, int mode) {
  return ::faccessat(AT_FDCWD, path.c_str(), mode, AT_EACCESS) == 0 ? 0 : errno;
}

mode_t CurrentUmask() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return mask;
}

}  // namespace

WholeFile ReadWholeFile(const std::string& path) { return ReadWholeFileIn(AT_FDCWD, path.c_str()); }

OpenFolders::~OpenFolders() {
  for (const Open& open : open_) {
    if (open.fd >= 0) ::close(open.fd);
  }
}

int OpenFolders::Of(const std::string& folder) {
  for (const Open& open : open_) {
    if (open.folder == folder) return open.fd;
  }
  if (open_.size() == kMostOpen) return -1;
#ifdef O_PATH
  // Only for looking names up in it: no right to read the folder is needed.
  constexpr int kFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;
#else
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif
  // A folder that cannot be opened is not tried again: its files are opened by their
  // whole paths, which fail or find them as before.
  const int fd = ::open(folder.c_str(), kFlags);
  open_.push_back({folder, fd < 0 ? -1 : fd});
  return open_.back().fd;
}

WholeFile ReadWholeFileIn(int folder, const char* name) {
  WholeFile file;
  // Without blocking: a FIFO with no writer must not hold the run; it is refused below.
  const int fd = ::openat(folder, name, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    file.error = errno;
    file.outcome = errno == ENOENT || errno == ENOTDIR ? WholeFile::Outcome::kMissing : WholeFile::Outcome::kNotOpened;
    if (errno == EISDIR) file.outcome = WholeFile::Outcome::kFolder;
    return file;
  }
  // Moved out, not copied: the bytes may be large.
  const auto done = [&](WholeFile::Outcome outcome, int error) -> WholeFile {
    ::close(fd);
    file.outcome = outcome;
    file.error = error;
    if (outcome != WholeFile::Outcome::kRead) file.bytes.clear();
    return std::move(file);
  };
  if (::fstat(fd, &file.status) != 0) return done(WholeFile::Outcome::kNotOpened, errno);
  if (S_ISDIR(file.status.st_mode)) return done(WholeFile::Outcome::kFolder, EISDIR);
  if (!S_ISREG(file.status.st_mode)) return done(WholeFile::Outcome::kNotRegular, 0);
  // Read straight into the bytes, with room for one byte more than the size: a read
  // that fills less than the room has met the end of a regular file, so a file whose
  // size stays as it was takes one read. A file that grows meanwhile, or whose size the
  // system does not tell (0), gets more room as it fills.
  const std::size_t size = file.status.st_size > 0 ? static_cast<std::size_t>(file.status.st_size) : 0;
  file.bytes.resize(size > 0 ? size + 1 : 4096);
  std::size_t got = 0;
  for (;;) {
    if (got == file.bytes.size()) file.bytes.resize(file.bytes.size() * 2);
    const ssize_t n = ::read(fd, file.bytes.data() + got, file.bytes.size() - got);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
      if (got < file.bytes.size() && got == size) break;
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      return done(WholeFile::Outcome::kReadFault, errno);
    }
  }
  file.bytes.resize(got);
  return done(WholeFile::Outcome::kRead, 0);
}

std::string WholeFileProblem(const WholeFile& file) {
  switch (file.outcome) {
    case WholeFile::Outcome::kFolder: return " is a folder";
    case WholeFile::Outcome::kNotRegular: return " is not a regular file";
    case WholeFile::Outcome::kNotOpened: return std::string(" cannot be opened: ") + std::strerror(file.error);
    case WholeFile::Outcome::kReadFault: return std::string(" could not be read: ") + std::strerror(file.error);
    case WholeFile::Outcome::kRead:
    case WholeFile::Outcome::kMissing: break;
  }
  return {};
}

PathStatus StatusOf(const std::string& path) {
  PathStatus result;
  if (::stat(path.c_str(), &result.status) == 0) {
    result.ok = true;
  } else {
    result.error = errno;
  }
  return result;
}

bool SameFile(const struct stat& a, const struct stat& b) {
  if (S_ISCHR(a.st_mode) || S_ISCHR(b.st_mode)) return false;
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string WhereNameLeads(const std::string& path) {
  // As the system follows links: at most 40 in a row.
  constexpr int kMostLinks = 40;
  std::string current = path;
  for (int links = 0; links < kMostLinks; ++links) {
    struct stat status {};
    if (::lstat(current.c_str(), &status) != 0 || !S_ISLNK(status.st_mode)) break;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= target.size()) break;
    target.resize(static_cast<std::size_t>(n));
    current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
  }
  std::string base = BaseOf(current);
  std::string folder = FolderOf(current);
  if (base.empty() || base == "." || base == "..") {
    folder = current;
    base.clear();
  }
  char real[PATH_MAX];
  if (::realpath(folder.c_str(), real) == nullptr) return "";
  std::string leads = real;
  if (!base.empty()) leads.append(leads == "/" ? "" : "/").append(base);
  return leads;
}

bool NamesOneFile(const std::string& a, const std::string& b) {
  if (a == b) return true;
  const PathStatus first = StatusOf(a);
  const PathStatus second = StatusOf(b);
  if ((first.ok && S_ISCHR(first.status.st_mode)) || (second.ok && S_ISCHR(second.status.st_mode))) return false;
  if (first.ok && second.ok) return SameFile(first.status, second.status);
  const std::string leads = WhereNameLeads(a);
  return !leads.empty() && leads == WhereNameLeads(b);
}

int WhyNotCreatable(const std::string& path) {
  if (path.empty()) return ENOENT;  // an empty name names no file, here or anywhere
  const PathStatus status = StatusOf(path);
  if (status.ok) {
    if (S_ISDIR(status.status.st_mode)) return EISDIR;
    return AccessError(path, W_OK);
  }
  if (status.error != ENOENT) return status.error;
  const std::string folder = FolderOf(path);
  const PathStatus folderStatus = StatusOf(folder);
  if (!folderStatus.ok) return folderStatus.error;
  if (!S_ISDIR(folderStatus.status.st_mode)) return ENOTDIR;
  return AccessError(folder, W_OK | X_OK);
}

void InstallSignalHandlers() {
  struct sigaction action {};
  action.sa_mask = EndingSignals();
  action.sa_handler = OnEndingSignal;
  action.sa_flags = SA_RESETHAND;
  const sigset_t ending = action.sa_mask;
  for (int signal = 1; signal < NSIG; ++signal) {
    if (sigismember(&ending, signal) != 1) continue;
    // A signal ignored from the start (nohup, a job in the background) stays ignored.
    struct sigaction before {};
    if (::sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &action, nullptr);
  }
  // A closed pipe makes the write fail instead, and the run reports it.
  ::signal(SIGPIPE, SIG_IGN);
  // So does a file-size limit (ulimit -f): the write fails with EFBIG, as on a full disk.
  ::signal(SIGXFSZ, SIG_IGN);
}

EndingSignalsHeld::EndingSignalsHeld() {
  const sigset_t held = EndingSignals();
  ::sigprocmask(SIG_BLOCK, &held, &saved_);
}

EndingSignalsHeld::~EndingSignalsHeld() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }

// --- input ------------------------------------------------------------------------------

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

int InputFile::Open(const std::string& path) {
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return errno;
  int error = 0;
  if (::fstat(fd_, &status_) != 0) {
    error = errno;
  } else if (S_ISDIR(status_.st_mode)) {
    error = EISDIR;
  }
  if (error != 0) {
    ::close(fd_);
    fd_ = -1;
    return error;
  }
  setg(buffer_, buffer_, buffer_);
  return 0;
}

std::size_t InputFile::ReadSome(char* to, std::size_t count) {
  for (;;) {
    const ssize_t n = ::read(fd_, to, count);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno == EINTR) continue;
    readError_ = errno;
    // The stream that reads this buffer catches it and turns bad.
    throw std::ios_base::failure("read error");
  }
}

InputFile::int_type InputFile::underflow() {
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  if (fd_ < 0 || readError_ != 0) return traits_type::eof();
  const std::size_t n = ReadSome(buffer_, sizeof buffer_);
  if (n == 0) return traits_type::eof();
  setg(buffer_, buffer_, buffer_ + n);
  return traits_type::to_int_type(*gptr());
}

std::streamsize InputFile::xsgetn(char* to, std::streamsize count) {
  std::streamsize done = 0;
  while (done < count) {
    if (gptr() < egptr()) {
      const std::streamsize n = std::min<std::streamsize>(egptr() - gptr(), count - done);
      std::memcpy(to + done, gptr(), static_cast<std::size_t>(n));
      gbump(static_cast<int>(n));
      done += n;
      continue;
    }
    if (fd_ < 0 || readError_ != 0) break;
    if (count - done >= static_cast<std::streamsize>(sizeof buffer_)) {
      // Large reads go straight into the caller's block.
      const std::size_t n = ReadSome(to + done, static_cast<std::size_t>(count - done));
      if (n == 0) break;
      done += static_cast<std::streamsize>(n);
      continue;
    }
    if (traits_type::eq_int_type(underflow(), traits_type::eof())) break;
  }
  return done;
}

// --- output -----------------------------------------------------------------------------

OutputFile::OutputFile() : buffer_(new char[kBufferSize]) { setp(buffer_.get(), buffer_.get() + kBufferSize); }

OutputFile::~OutputFile() { Abandon(); }

int OutputFile::Open(const std::string& path, const std::optional<struct stat>& status, const struct stat& input,
                     bool& sameAsInput, WhenFolderRefuses whenRefused) {
  sameAsInput = false;
  input_ = input;
  // An empty name names no file: there is nothing to rename the new file to.
  if (path.empty()) return ENOENT;
  if (status && S_ISDIR(status->st_mode)) return EISDIR;
  // A file its owner made read-only is not replaced behind its back: it could not be
  // written in place either.
  if (status) {
    if (const int error = AccessError(path, W_OK); error != 0) return error;
  }
  bool replace = !status || (S_ISREG(status->st_mode) && status->st_nlink == 1);
  target_ = path;
  struct stat link {};
  if (replace && ::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // The new file replaces the one the link names, and the link stays. A link that
    // names nothing yet is written through: its target is created.
    std::error_code ec;
    const std::filesystem::path named = std::filesystem::canonical(path, ec);
    if (!status || ec) {
      replace = false;
    } else {
      target_ = named.string();
    }
  }

  if (replace) {
    const std::string pattern = FolderOf(target_) + "/." + BaseOf(target_) + ".velprep-XXXXXX";
    int error = 0;
    if (pattern.size() >= sizeof TemporaryFile::path) {
      error = ENAMETOOLONG;
    } else {
      const EndingSignalsHeld held;
      TemporaryFile* const slot = std::find_if(std::begin(temporaryFiles), std::end(temporaryFiles),
                                               [](const TemporaryFile& file) { return !file.exists; });
      if (slot == std::end(temporaryFiles)) {
        error = EMFILE;
      } else {
        std::memcpy(slot->path, pattern.c_str(), pattern.size() + 1);
        fd_ = ::mkostemp(slot->path, O_CLOEXEC);
        if (fd_ >= 0) {
          slot->exists = 1;
          temporary_ = slot;
        } else {
          error = errno;
        }
      }
    }
    if (error == 0) {
      // The new file gets the old one's owner where that is allowed, and its
      // permission bits; a new name gets what creating it would have given.
      if (status && (status->st_uid != ::geteuid() || status->st_gid != ::getegid())) {
        if (::fchown(fd_, status->st_uid, status->st_gid) != 0) {
          // Not allowed: the file stays the user's own, as a file made anew would.
        }
      }
      const mode_t mode = status ? (status->st_mode & 07777) : (0666 & ~CurrentUmask());
      if (::fchmod(fd_, mode) != 0) {
        error = errno;
        Abandon();
      }
      return error;
    }
    // A folder that refuses a new file may still hold a writable output: that is
    // written in place, where the caller allows it. Any other failure is
    // reported.
    if (!status || (error != EACCES && error != EPERM) || whenRefused == WhenFolderRefuses::kFail) return error;
  }

  // In place: opened without emptying it, so that a file that proves to be the input
  // is refused untouched.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) return errno;
  struct stat opened {};
  int error = 0;
  if (::fstat(fd_, &opened) != 0) {
    error = errno;
  } else if (SameFile(opened, input)) {
    sameAsInput = true;
  } else if (S_ISREG(opened.st_mode) && ::ftruncate(fd_, 0) != 0) {
    error = errno;
  }
  if (error != 0 || sameAsInput) {
    ::close(fd_);
    fd_ = -1;
  }
  return error;
}

void OutputFile::WriteAll(const char* from, std::size_t count) {
  // A write that takes nothing of a regular file means the device is full.
  if (count > 0 && writeError_ == 0) writeError_ = WriteToDescriptor(fd_, from, count, ENOSPC);
}

void OutputFile::Drain() {
  const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
  drained_ += size;
  if (size > 0 && fd_ >= 0) WriteAll(pbase(), size);
  setp(buffer_.get(), buffer_.get() + kBufferSize);
}

// A failed write is kept for Commit to answer; the bytes after it are counted and dropped,
// so that the stream that writes them stays good and the count stays the program's size.
OutputFile::int_type OutputFile::overflow(int_type c) {
  Drain();
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

std::streamsize OutputFile::xsputn(const char* from, std::streamsize count) {
  const std::size_t size = static_cast<std::size_t>(count);
  const std::size_t room = static_cast<std::size_t>(epptr() - pptr());
  if (size <= room) {
    std::memcpy(pptr(), from, size);
    pbump(static_cast<int>(size));
    return count;
  }
  Drain();
  if (size >= kBufferSize) {
    drained_ += size;
    WriteAll(from, size);
  } else {
    std::memcpy(pptr(), from, size);
    pbump(static_cast<int>(size));
  }
  return count;
}

int OutputFile::sync() {
  Drain();
  return 0;
}

OutputFile::pos_type OutputFile::seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) {
  // Only the position can be asked for; the output is never moved in.
  if (offset != 0 || way != std::ios_base::cur || (which & std::ios_base::out) == 0) return pos_type(off_type(-1));
  return pos_type(static_cast<off_type>(drained_ + static_cast<std::uint64_t>(pptr() - pbase())));
}

void OutputFile::Finish() {
  if (fd_ < 0) return;
  Drain();
  if (::close(fd_) != 0 && writeError_ == 0) writeError_ = errno;
  fd_ = -1;
  finished_ = true;
}

int OutputFile::Commit() {
  if (fd_ < 0 && !finished_) return EBADF;
  Finish();
  if (!temporary_) return writeError_;
  if (writeError_ == 0) {
    // The name may have come to mean the input since the start: the input is not
    // replaced.
    const PathStatus now = StatusOf(target_);
    if (now.ok && SameFile(now.status, input_)) writeError_ = EEXIST;
  }
  const EndingSignalsHeld held;
  if (writeError_ == 0 && ::rename(temporary_->path, target_.c_str()) != 0) writeError_ = errno;
  if (writeError_ != 0) ::unlink(temporary_->path);
  temporary_->exists = 0;
  temporary_ = nullptr;
  return writeError_;
}

void OutputFile::Abandon() {
  if (fd_ >= 0) {
    ::close(fd_);
    fd_ = -1;
  }
  if (temporary_) {
    const EndingSignalsHeld held;
    ::unlink(temporary_->path);
    temporary_->exists = 0;
    temporary_ = nullptr;
  }
}

}  // namespace velprep

// --- both files of a run ------------------------------------------------------------------

namespace velprep {

OpenedFiles OpenBothFiles(const std::string& inputPath, const std::string& outputPath, InputFile& input,
                          OutputFile& output) {
  using Outcome = OpenedFiles::Outcome;
  // Writing the output must never empty the source. The names are compared before the
  // input is opened (the same FIFO under both names would wait forever), and again on
  // the open input.
  const PathStatus outputStatus = StatusOf(outputPath);
  const PathStatus inputStatus = StatusOf(inputPath);
  if (inputStatus.ok && outputStatus.ok && SameFile(inputStatus.status, outputStatus.status)) {
    return {Outcome::kSameAsInput};
  }

  if (const int error = input.Open(inputPath); error != 0) {
    // Nothing is read, so the output is left as it is.
    return {Outcome::kInputNotOpened, error, WhyNotCreatable(outputPath)};
  }
  // An output whose status cannot be read might be the input: the run stops.
  if (!outputStatus.ok && outputStatus.error != ENOENT) return {Outcome::kOutputNotCreated, 0, outputStatus.error};
  if (outputStatus.ok && SameFile(input.Status(), outputStatus.status)) return {Outcome::kSameAsInput};

  bool sameAsInput = false;
  const int error =
      output.Open(outputPath, outputStatus.ok ? std::optional<struct stat>(outputStatus.status) : std::nullopt,
                  input.Status(), sameAsInput);
  if (sameAsInput) return {Outcome::kSameAsInput};
  if (error != 0) return {Outcome::kOutputNotCreated, 0, error};
  return {};
}

}  // namespace velprep
