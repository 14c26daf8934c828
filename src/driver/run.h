// One run of velprep from its command line to its exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velprep {

class ConsoleBuffer;

// Exit statuses of a run.
enum ExitStatus : int {
  kExitClean = 0,        // output written, no error reported
  kExitReported = 1,     // output written, errors reported on the console
  kExitNotWritten = 2,   // usage shown, or a file could not be opened, created, read or written
};

class ConsoleBuffer;

// Runs velprep on `args` (the program name excluded) and answers the exit status. All
// console text goes to standard output; `console`, where given, is the buffer behind it,
// and a write it failed keeps the new output from replacing the old one.
int RunVelprep(const std::vector<std::string>& args, const ConsoleBuffer* console = nullptr);

}  // namespace velprep
