// The frame every velprep program runs in: standard descriptors that are never closed,
// one console, --help and --version answered the same way by every program, and the two
// failures that can come from anywhere, running out of memory and a console that takes
// no more text.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "frame_request.h"

namespace velprep {

struct ProgramInfo {
  std::string_view name;  // as the user types it: "velprep-unscramble"
  std::string (*help)();  // the text of --help, with its line ends
  // Standard output carries text for people, so a standard error that takes no text is
  // reported there; a program whose standard output is a protocol leaves it alone.
  bool outputIsForPeople = true;
};

// Runs `run` on the arguments (the program name excluded) with the program's console, and
// answers its exit status. --help and --version are answered here, with status 0.
// Running out of memory prints "<program>: out of memory" on standard error after the
// console text so far; a console write that failed is reported as "<program>: standard
// output: <reason>" (on standard error) or "<program>: standard error: <reason>" (on
// standard output). Each answers 2; the run's temporary files are gone by then, as its
// objects are.
int RunProgram(const ProgramInfo& program, int argc, char** argv,
               const std::function<int(const std::vector<std::string>& args, Console& console)>& run);

}  // namespace velprep
