// One run of velprep from its command line to its exit status.
#pragma once

#include <string>
#include <vector>

namespace velprep {

// Exit statuses of a run.
enum ExitStatus : int {
  kExitClean = 0,        // output written, no error reported
  kExitReported = 1,     // output written, errors reported on the console
  kExitNotWritten = 2,   // usage shown, or a file could not be opened, created or written
};

// Runs velprep on `args` (the program name excluded) and answers the exit status. All
// console text goes to standard output.
int RunVelprep(const std::vector<std::string>& args);

}  // namespace velprep
