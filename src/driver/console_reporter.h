// The command line's console: what a run reports, printed on standard output as it
// happens. The passes announce themselves, every diagnostic gets a line of its own and
// the total closes the run; the console is flushed at the end of each pass.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model/reporter.h"

namespace velprep {

class ConsoleReporter : public Reporter {
 public:
  // `progress`: the passes announce themselves ("Reading File...").
  explicit ConsoleReporter(std::ostream& console, bool progress = true) : console_(console), progress_(progress) {}

  void PassStarted(Pass pass) override;
  void PassFinished(Pass pass) override;
  void Report(const Diagnostic& diagnostic) override;
  void Total(std::uint64_t errors) override;

  // A directive error as reported, kept for standard error after the passes.
  struct DirectiveError {
    SourceLocation at;
    std::string message;
    bool readFault;
  };
  const std::vector<DirectiveError>& DirectiveErrors() const { return directiveErrors_; }

 private:
  std::vector<DirectiveError> directiveErrors_;
  std::ostream& console_;
  bool progress_;
  // The line of the diagnostic reported last: a statement may raise a million of one
  // kind, whose texts are all the same.
  DiagnosticKind lastKind_ = DiagnosticKind::kLabelNotFound;
  std::uint64_t lastLine_ = 0;
  std::size_t lastSize_ = 0;  // 0: none yet
  char last_[Diagnostic::kLongestText];
};

}  // namespace velprep
