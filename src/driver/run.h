// One run of velprep from its command line to its exit status.
#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace velprep {

class ConsoleBuffer;
class VelBasicDocument;

// Exit statuses of a run.
enum ExitStatus : int {
  kExitClean = 0,        // output written, no error reported
  kExitReported = 1,     // output written, errors reported on the console
  kExitNotWritten = 2,   // usage shown, or a file could not be opened, created, read or written
};

// The read pass over `input` and the write pass into `output`, each announced on the
// console, as every run makes them. Answers false, without a write pass, when the input
// could not be read to its end.
bool RunPasses(VelBasicDocument& document, std::istream& input, std::ostream& output);

// Runs velprep on `args` (the program name excluded) and answers the exit status. All
// console text goes to standard output; `console`, where given, is the buffer behind it,
// and a write it failed keeps the new output from replacing the old one.
int RunVelprep(const std::vector<std::string>& args, const ConsoleBuffer* console = nullptr);

}  // namespace velprep
