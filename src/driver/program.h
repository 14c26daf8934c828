// The frame both programs run in: standard descriptors that are never closed, the signal
// handlers, the console on a buffer of its own, and the two failures that can come from
// anywhere in a run, running out of memory and a console that takes no more text.
#pragma once

#include <functional>

namespace velprep {

class ConsoleBuffer;

// Runs `run`, which writes its console text to std::cout and answers the exit status, and
// answers that status. Running out of memory prints "<program>: out of memory" on
// standard error after the console text so far; a console write that failed is reported
// there as "<program>: standard output: <reason>". Both answer 2; the run's temporary
// output is gone by then, as its objects are.
int RunProgram(const char* program, const std::function<int(const ConsoleBuffer& console)>& run);

}  // namespace velprep
