// The command line's console: what a run reports, printed on standard output as it
// happens. The passes announce themselves, every diagnostic gets a line of its own and
// the total closes the run; the console is flushed at the end of each pass.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "model/reporter.h"
#include "model/source_files.h"

namespace velprep {

class ConsoleReporter : public Reporter {
 public:
  // `progress`: the passes announce themselves ("Reading File..."). `sources`: the run's
  // table of sources, whose included files a diagnostic names behind its text (" in
  // PATH"); none: every diagnostic is of the input.
  explicit ConsoleReporter(std::ostream& console, bool progress = true,
                           const std::vector<SourceFile>* sources = nullptr)
      : console_(console), progress_(progress), sources_(sources) {}

  void PassStarted(Pass pass) override;
  void PassFinished(Pass pass) override;
  void Report(const Diagnostic& diagnostic) override;
  // The console shows a refused reference by its kind and line alone.
  bool WantsEachRefusalIn(const VelBasicLine&) const override { return false; }
  void ReportRepeated(const Diagnostic& diagnostic, std::uint64_t count) override;
  void Total(std::uint64_t errors) override;

  // A directive error as reported, kept for standard error after the passes.
  struct DirectiveError {
    SourceLocation at;
    std::string message;
    bool readFault;
    std::size_t length;  // the bytes of the directive from `at` on
  };
  const std::vector<DirectiveError>& DirectiveErrors() const { return directiveErrors_; }

 private:
  std::vector<DirectiveError> directiveErrors_;
  std::ostream& console_;
  bool progress_;
  const std::vector<SourceFile>* sources_;
  // The line of the diagnostic reported last: a statement may raise a million of one
  // kind, whose texts are all the same.
  DiagnosticKind lastKind_ = DiagnosticKind::kLabelNotFound;
  std::uint64_t lastLine_ = 0;
  std::uint32_t lastFile_ = 0;
  std::string last_;  // its text and line end; empty: none yet

  // The line of `diagnostic` (not a directive error), made when it is not the last one's.
  const std::string& LineOf(const Diagnostic& diagnostic);
};

}  // namespace velprep
