// The files of a run, on the system's descriptors: the input read in blocks, the output
// written to a temporary file beside it and renamed over it once it is whole, the
// same-file check on device and inode, and the removal of the temporary file when a
// signal ends the run. Nothing here prints: what happened is answered as values (errno
// values, outcomes) for the program's console to report.
#pragma once

#include <signal.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <streambuf>
#include <string>
#include <vector>

namespace velprep {

// The status of `path` following links: the status, or the errno of the failure.
struct PathStatus {
  bool ok = false;
  int error = 0;
  struct stat status {};
};
PathStatus StatusOf(const std::string& path);

// True when both are one file; character devices (/dev/null, a terminal) never count.
bool SameFile(const struct stat& a, const struct stat& b);

// Where the name `path` leads: the real path of its folder and its last component, with
// symbolic links followed, a link that names nothing yet too (it leads to the name it
// holds). Empty when its folder cannot be found.
std::string WhereNameLeads(const std::string& path);

// True when writing to the two names would write one file: the same name, or names that
// lead to the same place (WhereNameLeads), whether the file is there yet or not, or one
// file that exists (a hard link). Character devices under two names do not count.
bool NamesOneFile(const std::string& a, const std::string& b);

// Why a file could not be created at `path`, decided without creating or changing it:
// 0 when it could, or the errno (its folder is missing or not writable, it is a folder,
// it exists and is not writable, its status cannot be read).
int WhyNotCreatable(const std::string& path);

// Installs the handlers of the signals that end a process from outside it (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGALRM, the real-time signals and the rest), which
// remove the temporary files, if there are any, and end the process by the same signal;
// a signal ignored from the start stays ignored. SIGPIPE and SIGXFSZ are ignored, so that
// a write to a closed pipe, or past a file-size limit, fails and the run reports it.
void InstallSignalHandlers();

// Holds back the ending signals while it lives: a temporary file is never made or renamed
// without the handlers knowing, and files that belong together (an output and its map)
// are put in place together. A signal that came meanwhile acts when it ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld();
  ~EndingSignalsHeld();
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// The input file, read through its descriptor in large reads. A read error throws from
// the buffer, so the stream reading it turns bad and the reader can tell it from the end.
class InputFile : public std::streambuf {
 public:
  InputFile() = default;
  ~InputFile() override;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  // Opens `path` for reading; answers 0 or the errno. A folder counts as not opened.
  int Open(const std::string& path);
  const struct stat& Status() const { return status_; }
  // The errno of the first failed read, or 0.
  int ReadError() const { return readError_; }

 protected:
  int_type underflow() override;
  std::streamsize xsgetn(char* to, std::streamsize count) override;

 private:
  // Reads up to `count` bytes; answers how many, 0 at the end, and throws on a failure.
  std::size_t ReadSome(char* to, std::size_t count);

  int fd_ = -1;
  struct stat status_ {};
  int readError_ = 0;
  char buffer_[4096];
};

// A file read whole into memory, as an #include reads one.
struct WholeFile {
  enum class Outcome {
    kRead,        // `bytes` hold the file
    kMissing,     // nothing is there (ENOENT, or a folder on the way is missing)
    kFolder,      // a folder is there
    kNotRegular,  // a FIFO, a device or a socket: never opened for reading, so nothing waits on it
    kNotOpened,   // it is there but could not be opened (`error`)
    kReadFault,   // opening worked, reading failed (`error`)
  };
  Outcome outcome = Outcome::kMissing;
  int error = 0;
  struct stat status {};
  std::string bytes;
};
// Reads the regular file at `path` whole. Running out of memory throws std::bad_alloc,
// as for the input.
WholeFile ReadWholeFile(const std::string& path);
// The same for `name` looked up in the folder open on descriptor `folder` (AT_FDCWD: the
// current folder), as openat looks it up.
WholeFile ReadWholeFileIn(int folder, const char* name);

// Folders kept open, so that a file in one of them is opened by its name in that folder
// and the system looks up that name alone, not every folder of its path again. A few
// are kept; a folder past them, or one that cannot be opened, has no descriptor.
class OpenFolders {
 public:
  OpenFolders() = default;
  ~OpenFolders();
  OpenFolders(const OpenFolders&) = delete;
  OpenFolders& operator=(const OpenFolders&) = delete;
  // The descriptor of `folder` (a path of a folder, as "lib/" or "/usr/lib/"), or -1.
  // Each folder is opened once.
  int Of(const std::string& folder);

 private:
  struct Open {
    std::string folder;
    int fd;  // -1: it could not be opened
  };
  static constexpr std::size_t kMostOpen = 8;
  std::vector<Open> open_;
};
// What kept ReadWholeFile from reading a file that is there, in words that follow its
// path: " is a folder", " is not a regular file", " cannot be opened: REASON" or
// " could not be read: REASON". Empty for a file read or missing.
std::string WholeFileProblem(const WholeFile& file);

// What becomes of an existing file whose folder refuses the temporary file beside it.
enum class WhenFolderRefuses {
  kWriteInPlace,  // it is written in place when it may be written
  kFail,          // the file is not written and keeps its bytes
};

struct TemporaryFile;

// A file a run writes whole: the output, the map. A regular file with one link, or a name
// that does not exist yet, is written to a temporary file in its folder and renamed over
// it by Commit, so that the previous file stays as it was until the new one is whole;
// other files (devices, FIFOs, files with more links) are written in place.
class OutputFile : public std::streambuf {
 public:
  OutputFile();
  ~OutputFile() override;  // removes a temporary file that was not committed
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Prepares writing to `path`, whose status `status` was read before (nothing when it
  // does not exist). `input` is the open input: an output that turns out to be the same
  // file is refused with `sameAsInput` set. Answers 0 or the errno.
  int Open(const std::string& path, const std::optional<struct stat>& status, const struct stat& input,
           bool& sameAsInput, WhenFolderRefuses whenRefused = WhenFolderRefuses::kWriteInPlace);
  // Writes out what is buffered, closes the file and, for a temporary file, renames it
  // over the output. Answers 0 or the errno of the first failure (of any write too); on
  // a failure the temporary file is removed and the previous output stays.
  int Commit();
  // Writes out what is buffered and closes the file, keeping a failure for Commit, so
  // that Commit is left with the rename alone.
  void Finish();
  // The bytes handed to the file so far: its size once every write has succeeded.
  std::uint64_t Size() const { return drained_ + static_cast<std::uint64_t>(pptr() - pbase()); }
  // Removes the temporary file, if any, leaving the previous output as it was.
  void Abandon();

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* from, std::streamsize count) override;
  int sync() override;
  // The position is the number of bytes written so far, whatever the kind of output: a
  // pipe has a size too.
  pos_type seekoff(off_type offset, std::ios_base::seekdir way, std::ios_base::openmode which) override;

 private:
  void Drain();
  void WriteAll(const char* from, std::size_t count);

  static constexpr std::size_t kBufferSize = std::size_t{1} << 20;
  int fd_ = -1;
  TemporaryFile* temporary_ = nullptr;  // the temporary file, as the signal handlers see it
  std::string target_;                  // where a temporary file is renamed to
  struct stat input_ {};
  int writeError_ = 0;
  bool finished_ = false;      // written out and closed by Finish, not yet committed
  std::uint64_t drained_ = 0;  // bytes handed on from the buffer
  std::unique_ptr<char[]> buffer_;
};

// What opening both files of a run came to.
struct OpenedFiles {
  enum class Outcome {
    kOpened,            // both are ready
    kInputNotOpened,    // the input could not be opened; the output is left alone
    kSameAsInput,       // the output names the input file; neither is touched
    kOutputNotCreated,  // the output could not be created
  };
  Outcome outcome = Outcome::kOpened;
  // kInputNotOpened: why the input could not be opened.
  int inputError = 0;
  // kInputNotOpened: why the output could not have been created, or 0 when it could;
  // kOutputNotCreated: why it could not be created.
  int outputError = 0;
};

// Opens the input and prepares the output of a run. An input that cannot be opened leaves
// the output alone; it is only found out whether the output could have been created.
OpenedFiles OpenBothFiles(const std::string& inputPath, const std::string& outputPath, InputFile& input,
                          OutputFile& output);

}  // namespace velprep
