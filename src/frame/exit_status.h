// The exit status of every velprep program.
#pragma once

namespace velprep {

enum ExitStatus : int {
  kExitClean = 0,     // done, and nothing was reported
  kExitReported = 1,  // done, but the console reported a problem (a diagnostic, a number that names no statement)
  kExitFailed = 2,    // not done: the command line was refused, or a file or the console could not be used
};

}  // namespace velprep
