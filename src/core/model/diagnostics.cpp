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

DiagnosticKind KindOf(std::uint8_t type) { return static_cast<DiagnosticKind>(type); }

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

void DiagnosticList::Add(DiagnosticKind kind, std::uint64_t inputLineNumber) {
  if (runs_.empty() || runs_.back().inputLineNumber != inputLineNumber)
    runs_.push_back({types_.size(), inputLineNumber});
  types_.push_back(static_cast<std::uint8_t>(kind));
}

std::uint64_t DiagnosticList::InputLineOf(std::size_t i) const {
  // The run that holds `i` is the last one that starts at or before it.
  const auto after = std::upper_bound(runs_.begin(), runs_.end(), i,
                                      [](std::size_t index, const Run& run) { return index < run.first; });
  return std::prev(after)->inputLineNumber;
}

std::string DiagnosticList::operator[](std::size_t i) const {
  char buffer[Diagnostic::kLongestText];
  return std::string(buffer, FormatDiagnostic(KindOf(types_[i]), InputLineOf(i), buffer));
}

void DiagnosticList::WriteTo(std::ostream& out, std::string_view fileSuffix) const {
  // The texts are gathered in blocks, and a text is made again only when its type or
  // input line changes: a line may carry a million diagnostics, mostly one text repeated.
  char block[8192];
  std::size_t filled = 0;
  std::string text;
  char made[Diagnostic::kLongestText];
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const std::size_t last = r + 1 < runs_.size() ? runs_[r + 1].first : types_.size();
    int madeFor = -1;  // the type whose text `text` holds, on this run's input line
    for (std::size_t i = runs_[r].first; i < last; ++i) {
      if (types_[i] != madeFor) {
        madeFor = types_[i];
        text.assign(made, FormatDiagnostic(KindOf(types_[i]), runs_[r].inputLineNumber, made));
        text.append(fileSuffix).push_back('\n');
      }
      if (filled + text.size() > sizeof block) {
        out.write(block, static_cast<std::streamsize>(filled));
        filled = 0;
      }
      if (text.size() > sizeof block) {
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        continue;
      }
      std::memcpy(block + filled, text.data(), text.size());
      filled += text.size();
    }
  }
  if (filled > 0) out.write(block, static_cast<std::streamsize>(filled));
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

}  // namespace velprep
