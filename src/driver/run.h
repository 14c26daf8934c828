// One run of velprep from its command line to its exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velprep {

class VelBasicDocument;

// Exit statuses of a run.
enum ExitStatus : int {
  kExitClean = 0,        // output written, no error reported
  kExitReported = 1,     // output written, errors reported on the console
  kExitNotWritten = 2,   // usage shown, or a file could not be opened, created or written
};

// The read pass over `input` and the write pass into `output`, each announced on the
// console, as every run makes them.
void RunPasses(VelBasicDocument& document, std::istream& input, std::ostream& output);

// Runs velprep on `args` (the program name excluded) and answers the exit status. All
// console text goes to standard output.
int RunVelprep(const std::vector<std::string>& args);

}  // namespace velprep
