// The texts of every diagnostic, worded here alone: the five line diagnostics, which are
// stored on their line and handed to the reporter the moment they are raised, the
// duplicate label and the oversized output.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "model/line.h"
#include "model/reporter.h"
#include "model/source_places.h"

namespace velprep {
namespace {

static_assert(kMaxLineNumber == 30000 && kMaxCharsPerLine == 160 && kMaxOutputLines == 600 && kMaxOutputBytes == 30000,
              "the diagnostic texts below name the limits");

// The text in front of the input line number; the output-size message has none behind it.
constexpr std::string_view HeadOf(DiagnosticKind kind) {
  switch (kind) {
    case DiagnosticKind::kLabelNotFound: return "**Error**  Label Not Found!  Input File Line # ";
    case DiagnosticKind::kNoLabel: return "**Error**  No Label!  Input File Line # ";
    case DiagnosticKind::kMaxLineNumber: return "**Error**  Maximum Line #(30000) Reached!  Input File Line # ";
    case DiagnosticKind::kMaxCharsPerLine: return "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # ";
    case DiagnosticKind::kMaxOutputLines:
      // The question mark in front is how the target's users know this message.
      return "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # ";
    case DiagnosticKind::kDuplicateLabel: return "**Error**  Duplicate Label Found!  Input File Line # ";
    case DiagnosticKind::kOutputTooLarge: return "**Error** Maximum Output File Size Reached(30000 Bytes)!";
    case DiagnosticKind::kDirectiveError: return {};
  }
  return {};
}

// Writes the text of a diagnostic into `buffer` (Diagnostic::kLongestText bytes, of which
// the last stays free for a line feed) and answers its length.
std::size_t FormatDiagnostic(DiagnosticKind kind, std::uint64_t inputLineNumber, char* buffer) {
  const std::string_view head = HeadOf(kind);
  std::memcpy(buffer, head.data(), head.size());
  if (kind == DiagnosticKind::kOutputTooLarge) return head.size();
  char* const end = std::to_chars(buffer + head.size(), buffer + Diagnostic::kLongestText - 1, inputLineNumber).ptr;
  return static_cast<std::size_t>(end - buffer);
}

}  // namespace

std::size_t Diagnostic::WriteText(char* buffer) const {
  if (kind == DiagnosticKind::kDirectiveError) {
    const std::size_t length = std::min(message.size(), kLongestText - 1);
    std::memcpy(buffer, message.data(), length);
    return length;
  }
  return FormatDiagnostic(kind, inputLine, buffer);
}

std::string Diagnostic::Text() const {
  if (kind == DiagnosticKind::kDirectiveError) return std::string(message);
  char buffer[kLongestText];
  return std::string(buffer, WriteText(buffer));
}

void MakeDiagnosticLine(const Diagnostic& diagnostic, std::string_view fileSuffix, std::string& line) {
  char text[Diagnostic::kLongestText];
  line.assign(text, diagnostic.WriteText(text)).append(fileSuffix).push_back('\n');
}

void DiagnosticList::Add(DiagnosticKind kind, std::uint64_t inputLineNumber, std::size_t count) {
  if (count == 0) return;
  if (runs_.empty() || runs_.back().inputLineNumber != inputLineNumber || runs_.back().kind != kind)
    runs_.push_back({size_, inputLineNumber, kind});
  size_ += count;
}

std::string DiagnosticList::operator[](std::size_t i) const {
  // The run that holds `i` is the last one that starts at or before it.
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), i,
                                      [](std::size_t index, const Run& run) { return index < run.first; });
  const Run& run = *std::prev(after);
  char buffer[Diagnostic::kLongestText];
  return std::string(buffer, FormatDiagnostic(run.kind, run.inputLineNumber, buffer));
}

std::uint64_t DiagnosticList::WrittenSize(std::size_t fileSuffixSize) const {
  std::uint64_t bytes = 0;
  char buffer[Diagnostic::kLongestText];
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const std::size_t line = FormatDiagnostic(runs_[r].kind, runs_[r].inputLineNumber, buffer) + fileSuffixSize + 1;
    bytes += static_cast<std::uint64_t>(line) * (EndOf(r) - runs_[r].first);
  }
  return bytes;
}

void DiagnosticList::WriteTo(std::ostream& out, std::string_view fileSuffix) const {
  // Each run's line is made once, as the console makes it, and written in pieces of many
  // copies.
  std::string line;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    MakeDiagnosticLine(Diagnostic(runs_[r].kind, runs_[r].inputLineNumber), fileSuffix, line);
    WriteRepeated(line, EndOf(r) - runs_[r].first, [&out](std::string_view piece) {
      out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
    });
  }
}

void VelBasicLine::SetError(DiagnosticKind kind, Reporter& reporter, SourcePlaces* places) {
  SetError(Diagnostic(kind), reporter, places);
}

void VelBasicLine::SetError(Diagnostic diagnostic, Reporter& reporter, SourcePlaces* places) {
  errors.Add(diagnostic.kind, inputLineNumber);
  diagnostic.inputLine = inputLineNumber;
  diagnostic.file = file;
  diagnostic.statement = this;
  // Placing costs a walk along the input line; a run of a million diagnostics is placed
  // only for a reporter that shows where each one stands.
  if (places != nullptr && reporter.WantsEveryPlace()) places->Place(*this, diagnostic);
  reporter.Report(diagnostic);
}

void VelBasicLine::SetErrors(DiagnosticKind kind, ReferenceKeyword keyword, std::uint64_t count, Reporter& reporter) {
  if (count == 0) return;
  errors.Add(kind, inputLineNumber, count);
  Diagnostic diagnostic(kind, inputLineNumber);
  diagnostic.file = file;
  diagnostic.statement = this;
  diagnostic.keyword = keyword;
  reporter.ReportRepeated(diagnostic, count);
}

}  // namespace velprep
