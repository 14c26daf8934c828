// The console lines of a run.
#include "console_reporter.h"

#include <charconv>
#include <string_view>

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
  const std::string& line = LineOf(diagnostic);
  // The text goes straight into the stream's buffer: a line may raise a million of them.
  console_.rdbuf()->sputn(line.data(), static_cast<std::streamsize>(line.size()));
}

void ConsoleReporter::ReportRepeated(const Diagnostic& diagnostic, std::uint64_t count) {
  if (diagnostic.kind == DiagnosticKind::kDirectiveError) {
    Reporter::ReportRepeated(diagnostic, count);
    return;
  }
  std::streambuf& buffer = *console_.rdbuf();
  WriteRepeated(LineOf(diagnostic), count, [&buffer](std::string_view piece) {
    buffer.sputn(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
}

const std::string& ConsoleReporter::LineOf(const Diagnostic& diagnostic) {
  if (last_.empty() || diagnostic.kind != lastKind_ || diagnostic.inputLine != lastLine_ ||
      diagnostic.file != lastFile_) {
    lastKind_ = diagnostic.kind;
    lastLine_ = diagnostic.inputLine;
    lastFile_ = diagnostic.file;
    const bool included = diagnostic.file > 0 && sources_ != nullptr && diagnostic.file < sources_->size();
    MakeDiagnosticLine(diagnostic, included ? FileSuffix((*sources_)[diagnostic.file].path) : std::string(), last_);
  }
  return last_;
}

void ConsoleReporter::Total(std::uint64_t errors) {
  constexpr std::string_view kHead = "Total Errors:  ";
  char line[kHead.size() + 24];
  kHead.copy(line, kHead.size());
  char* const end = std::to_chars(line + kHead.size(), line + sizeof line - 1, errors).ptr;
  *end = '\n';
  console_.write(line, end + 1 - line);
}

}  // namespace velprep
