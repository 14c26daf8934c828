// The frame of both programs: see program.h.
#include "program.h"

#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>

#include "console_buffer.h"
#include "files.h"
#include "run.h"

namespace velprep {

int RunProgram(const char* program, const std::function<int(const ConsoleBuffer& console)>& run) {
  OpenClosedStandardDescriptors();
  InstallSignalHandlers();
  // All console text goes through std::cout alone, so it needs no stdio sync.
  std::ios::sync_with_stdio(false);
  std::streambuf* const standard = std::cout.rdbuf();
  std::unique_ptr<ConsoleBuffer> console;
  int status = kExitNotWritten;
  bool outOfMemory = false;
  try {
    console = std::make_unique<ConsoleBuffer>(1);
    std::cout.rdbuf(console.get());
    status = run(*console);
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  } catch (const std::length_error&) {
    outOfMemory = true;  // a text that would pass the largest size a string can have
  }
  // What was printed so far comes first.
  std::cout.flush();
  if (outOfMemory) {
    WriteToStandardError(std::string(program) + ": out of memory\n");
    status = kExitNotWritten;
  }
  if (console && console->Error() != 0) {
    ReportSystemError(program, "standard output", console->Error());
    status = kExitNotWritten;
  }
  std::cout.rdbuf(standard);
  return status;
}

}  // namespace velprep
