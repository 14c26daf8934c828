// velprep-where MAP -- COMMAND: the command runs as a child with its standard output and
// standard error on two pipes, which are copied through as the child writes them.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <ostream>
#include <string>

#include "where.h"

namespace velprep::where {
namespace {

// The status of a command that could not be started, as shells give it.
constexpr int kExitCannotStart = 127;

// A prompt without a line feed ("? ") is passed on when the child has written nothing
// more for this long; the rest of that line is then copied without the line start.
constexpr int kPartialLineWaitMs = 50;

// One of the child's two streams: the bytes of a line until its line feed arrives.
struct Channel {
  int fd = -1;
  std::ostream* to = nullptr;
  std::string pending;
  bool midLine = false;  // part of the current line was passed on already

  // Passes on every whole line in `pending`, rewritten, and keeps the rest.
  void PassLines(const StatementIndex& index, const std::vector<std::string>& words) {
    std::size_t begin = 0;
    for (std::size_t end; (end = pending.find('\n', begin)) != std::string::npos; begin = end + 1) {
      // The line and its line feed in one write: standard error writes at once.
      *to << AnnotateLine(std::string_view(pending).substr(begin, end - begin), index, words, false,
                          LogForm::kRewrite) +
                 '\n';
      midLine = false;
    }
    pending.erase(0, begin);
    to->flush();
  }
  // Passes on what is left of a line, rewritten as far as it goes.
  void PassRest(const StatementIndex& index, const std::vector<std::string>& words) {
    if (pending.empty()) return;
    *to << AnnotateLine(pending, index, words, false, LogForm::kRewrite);
    pending.clear();
    midLine = true;
    to->flush();
  }
};

void RestoreDefault(int signal) {
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

int RunCommand(const std::vector<std::string>& command, const StatementIndex& index,
               const std::vector<std::string>& words, Console& console) {
  std::ostream& out = console.Out();
  int outPipe[2];
  int errPipe[2];
  int execPipe[2];  // closed by a successful exec; carries the errno of a failed one
  if (::pipe2(outPipe, O_CLOEXEC) != 0 || ::pipe2(errPipe, O_CLOEXEC) != 0 || ::pipe2(execPipe, O_CLOEXEC) != 0) {
    console.SystemError(command[0], errno);
    return kExitCannotStart;
  }
  std::vector<char*> argv;
  for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  out.flush();

  // While the child runs, Ctrl-C and Ctrl-\ are the child's to answer; velprep-where goes
  // on copying what it prints.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInt {};
  struct sigaction oldQuit {};
  struct sigaction oldPipe {};
  ::sigaction(SIGINT, &ignore, &oldInt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  ::sigaction(SIGPIPE, &ignore, &oldPipe);

  const pid_t child = ::fork();
  if (child == 0) {
    RestoreDefault(SIGINT);
    RestoreDefault(SIGQUIT);
    RestoreDefault(SIGPIPE);
    ::dup2(outPipe[1], STDOUT_FILENO);
    ::dup2(errPipe[1], STDERR_FILENO);
    ::execvp(argv[0], argv.data());
    const int error = errno;
    [[maybe_unused]] const ssize_t n = ::write(execPipe[1], &error, sizeof error);
    ::_exit(kExitCannotStart);
  }
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  ::close(execPipe[1]);
  if (child < 0) {
    console.SystemError(command[0], errno);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    ::close(execPipe[0]);
    return kExitCannotStart;
  }
  int execError = 0;
  const bool execFailed = ::read(execPipe[0], &execError, sizeof execError) == sizeof execError;
  ::close(execPipe[0]);
  if (execFailed) console.SystemError(command[0], execError);

  Channel channels[2] = {{outPipe[0], &out, {}, false}, {errPipe[0], &console.Err(), {}, false}};
  char buffer[65536];
  for (;;) {
    pollfd polled[2];
    nfds_t count = 0;
    for (Channel& channel : channels) {
      if (channel.fd >= 0) polled[count++] = {channel.fd, POLLIN, 0};
    }
    if (count == 0) break;
    const bool partial = !channels[0].pending.empty() || !channels[1].pending.empty();
    const int ready = ::poll(polled, count, partial ? kPartialLineWaitMs : -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) {
      for (Channel& channel : channels) channel.PassRest(index, words);
      continue;
    }
    for (nfds_t i = 0; i < count; ++i) {
      if (polled[i].revents == 0) continue;
      Channel& channel = polled[i].fd == channels[0].fd ? channels[0] : channels[1];
      const ssize_t n = ::read(channel.fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        channel.PassRest(index, words);
        ::close(channel.fd);
        channel.fd = -1;
        continue;
      }
      channel.pending.append(buffer, static_cast<std::size_t>(n));
      channel.PassLines(index, words);
    }
  }

  int waitStatus = 0;
  while (::waitpid(child, &waitStatus, 0) < 0 && errno == EINTR) {
  }
  ::sigaction(SIGINT, &oldInt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
  ::sigaction(SIGPIPE, &oldPipe, nullptr);
  if (execFailed) return kExitCannotStart;
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return kExitCannotStart;
}

}  // namespace velprep::where
