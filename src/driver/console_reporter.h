// The command line's console: what a run reports, printed on standard output as it
// happens. The passes announce themselves, every diagnostic gets a line of its own and
// the total closes the run; the console is flushed at the end of each pass.
#pragma once

#include <cstdint>
#include <ostream>

#include "reporter.h"

namespace velprep {

class ConsoleReporter : public Reporter {
 public:
  explicit ConsoleReporter(std::ostream& console) : console_(console) {}

  void PassStarted(Pass pass) override;
  void PassFinished(Pass pass) override;
  void Report(const Diagnostic& diagnostic) override;
  void Total(std::uint64_t errors) override;

 private:
  std::ostream& console_;
};

}  // namespace velprep
