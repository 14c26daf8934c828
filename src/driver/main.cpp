// velprep: turns a BASIC program written with labels into a line-numbered one.
#include <iostream>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "console_buffer.h"
#include "files.h"
#include "run.h"

int main(int argc, char** argv) {
  velprep::OpenClosedStandardDescriptors();
  velprep::InstallSignalHandlers();
  // All console text goes through std::cout alone, so it needs no stdio sync.
  std::ios::sync_with_stdio(false);
  std::streambuf* const standard = std::cout.rdbuf();
  std::unique_ptr<velprep::ConsoleBuffer> console;
  int status = velprep::kExitNotWritten;
  try {
    console = std::make_unique<velprep::ConsoleBuffer>(1);
    std::cout.rdbuf(console.get());
    status = velprep::RunVelprep(std::vector<std::string>(argv + 1, argv + argc), console.get());
  } catch (const std::bad_alloc&) {
    // The run's files went with the run: the temporary output is removed, the old one
    // stays. What was printed so far comes first.
    std::cout.flush();
    velprep::WriteToStandardError("velprep: out of memory\n");
  } catch (const std::length_error&) {
    std::cout.flush();
    velprep::WriteToStandardError("velprep: out of memory\n");
  }
  std::cout.flush();
  if (console && console->Error() != 0) {
    velprep::ReportSystemError("velprep", "standard output", console->Error());
    status = velprep::kExitNotWritten;
  }
  std::cout.rdbuf(standard);
  return status;
}
