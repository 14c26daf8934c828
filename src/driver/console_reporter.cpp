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
  if (diagnostic.kind == DiagnosticKind::kDirectiveError) {
    directiveErrors_.push_back(
        {diagnostic.range.begin, std::string(diagnostic.message), diagnostic.readFault, diagnostic.range.Length()});
    return;
  }
  // The text goes straight into the stream's buffer: a line may raise a million of them.
  if (last_.empty() || diagnostic.kind != lastKind_ || diagnostic.inputLine != lastLine_ ||
      diagnostic.file != lastFile_) {
    lastKind_ = diagnostic.kind;
    lastLine_ = diagnostic.inputLine;
    lastFile_ = diagnostic.file;
    char text[Diagnostic::kLongestText];
    last_.assign(text, diagnostic.WriteText(text));
    if (diagnostic.file > 0 && sources_ != nullptr && diagnostic.file < sources_->size()) {
      last_.append(FileSuffix((*sources_)[diagnostic.file].path));
    }
    last_.push_back('\n');
  }
  console_.rdbuf()->sputn(last_.data(), static_cast<std::streamsize>(last_.size()));
}

void ConsoleReporter::Total(std::uint64_t errors) { console_ << "Total Errors:  " << errors << '\n'; }

}  // namespace velprep
