// The frame of every program: see program.h.
#include "program.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <stdexcept>

#include "exit_status.h"

namespace velprep {
namespace {

// Opens descriptors 0, 1 and 2 on /dev/null where they are closed, so that no file the
// program opens takes their place. Answers whether standard error was closed.
bool OpenClosedStandardDescriptors() {
  bool errorClosed = false;
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    if (fd == STDERR_FILENO) errorClosed = true;
    const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      ::dup2(opened, fd);
      ::close(opened);
    }
  }
  return errorClosed;
}

}  // namespace

int RunProgram(const ProgramInfo& program, int argc, char** argv,
               const std::function<int(const std::vector<std::string>& args, Console& console)>& run) {
  const bool errorClosed = OpenClosedStandardDescriptors();
  std::unique_ptr<Console> console;
  int status = kExitFailed;
  bool outOfMemory = false;
  try {
    console = std::make_unique<Console>(program.name, errorClosed);
    const std::vector<std::string> args(argv + 1, argv + argc);
    switch (FindFrameRequest(args)) {
      case FrameRequest::kHelp:
        console->Out() << program.help();
        status = kExitClean;
        break;
      case FrameRequest::kVersion:
        console->Out() << VersionLine(program.name);
        status = kExitClean;
        break;
      case FrameRequest::kRun: status = run(args, *console); break;
    }
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::length_error&) {
    outOfMemory = true;  // a text that would pass the largest size a string can have
  }
  if (!console) {
    Console::WriteWithoutConsole(program.name, "out of memory");
    return kExitFailed;
  }
  // What was printed so far comes first.
  console->Out().flush();
  if (outOfMemory) {
    console->Problem("out of memory");
    status = kExitFailed;
  }
  if (const int error = console->OutError(); error != 0) {
    console->SystemError("standard output", error);
    status = kExitFailed;
  }
  if (const int error = console->ErrError(); error != 0) {
    // Standard error lost what it was given. The reason goes there all the same, in case
    // it takes text again, and to standard output where that is for people.
    const std::string reason = std::string("standard error: ") + std::strerror(error);
    Console::WriteWithoutConsole(program.name, reason);
    if (program.outputIsForPeople && console->OutError() == 0) {
      console->Out() << program.name << ": " << reason << "\n";
      console->Out().flush();
    }
    status = kExitFailed;
  }
  return status;
}

}  // namespace velprep
