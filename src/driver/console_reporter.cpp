// The console lines of a run.
#include "console_reporter.h"

namespace velprep {

void ConsoleReporter::PassStarted(Pass pass) {
  console_ << (pass == Pass::kRead ? "Reading File...\n" : "Writing Output File...\n");
}

// All console text goes through this one stream, so the order of the lines is kept
// without a flush per line.
void ConsoleReporter::PassFinished(Pass) { console_.flush(); }

void ConsoleReporter::Report(const Diagnostic& diagnostic) {
  // The text goes straight into the stream's buffer: a line may raise a million of them.
  char text[Diagnostic::kLongestText];
  const std::size_t size = diagnostic.WriteText(text);
  text[size] = '\n';
  console_.rdbuf()->sputn(text, static_cast<std::streamsize>(size + 1));
}

void ConsoleReporter::Total(std::uint64_t errors) { console_ << "Total Errors:  " << errors << '\n'; }

}  // namespace velprep
