// The console lines of a run.
#include "console_reporter.h"

namespace velprep {

void ConsoleReporter::PassStarted(Pass pass) {
  if (!progress_) return;
  console_ << (pass == Pass::kRead ? "Reading File...\n" : "Writing Output File...\n");
}

// All console text goes through this one stream, so the order of the lines is kept
// without a flush per line.
void ConsoleReporter::PassFinished(Pass) { console_.flush(); }

void ConsoleReporter::Report(const Diagnostic& diagnostic) {
  // A directive error is no statement diagnostic: it goes to standard error in the
  // located form, after the passes.
  if (diagnostic.kind == DiagnosticKind::kDirectiveError) return;
  // The text goes straight into the stream's buffer: a line may raise a million of them.
  if (lastSize_ == 0 || diagnostic.kind != lastKind_ || diagnostic.inputLine != lastLine_) {
    lastKind_ = diagnostic.kind;
    lastLine_ = diagnostic.inputLine;
    lastSize_ = diagnostic.WriteText(last_);
    last_[lastSize_++] = '\n';
  }
  console_.rdbuf()->sputn(last_, static_cast<std::streamsize>(lastSize_));
}

void ConsoleReporter::Total(std::uint64_t errors) { console_ << "Total Errors:  " << errors << '\n'; }

}  // namespace velprep
