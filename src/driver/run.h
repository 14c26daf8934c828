// One run of velprep from its command line to its exit status.
#pragma once

#include <string>
#include <vector>

#include "console.h"

namespace velprep {

// Runs velprep on `args` (the program name excluded) on `console` and answers the exit
// status (exit_status.h). A console write that failed keeps the new output from
// replacing the old one. It is meant to be called once in a process, which ends after it:
// the run's document is left to the end of the process.
int RunVelprep(const std::vector<std::string>& args, Console& console);

}  // namespace velprep
