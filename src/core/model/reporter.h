// What a run reports, and the interface it reports through. The core prints nothing: the
// two passes hand every announcement, diagnostic and total to the Reporter they are given,
// at the moment it happens. The command line prints them on the console; a test or an
// editor's server collects them. Every member does nothing unless overridden, so a bare
// Reporter runs the passes silently and a front end overrides what it uses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/source_location.h"

namespace velprep {

class SourcePlaces;
class VelBasicLine;

// The two passes of a run, in the order they run.
enum class Pass : std::uint8_t {
  kRead,   // the input becomes numbered statement lines and a label table
  kWrite,  // references are replaced and the output file is written
};

enum class DiagnosticKind : std::uint8_t {
  // The five line diagnostics, stored on their statement line and written into the
  // output file behind it.
  kLabelNotFound = 0,
  kNoLabel = 1,
  kMaxLineNumber = 2,
  kMaxCharsPerLine = 3,
  kMaxOutputLines = 4,
  // Reported on the console only.
  kDuplicateLabel = 5,  // a label defined a second time; the first definition stays in force
  kOutputTooLarge = 6,  // the output file passed 30000 bytes
  // A directive line that could not be followed (an #include not found, an #endif
  // without its #ifdef, an #error, ...): `message` says what, `range.begin` is the `#`
  // of the directive in its file. Not a statement diagnostic: not in the output file,
  // not counted in the error total; the front end shows it as a located error.
  kDirectiveError = 7,
};

// The keyword in front of a reference.
enum class ReferenceKeyword : std::uint8_t {
  kGoto,
  kGosub,
  kMarker,  // "XX", which is deleted together with the character after it
  // Under --all-targets, a place that takes a line number (after THEN, in an ON list),
  // replaced before the three keywords.
  kLineNumberPlace,
};

// The keywords whose label the write pass replaces, in the order it replaces them. They
// match in any letter case and wherever they stand: inside a word, a string or a remark.
inline constexpr std::string_view kGotoKeyword = "GOTO";
inline constexpr std::string_view kGosubKeyword = "GOSUB";
inline constexpr std::string_view kMarkerKeyword = "XX";
inline constexpr std::string_view kReferenceKeywords[] = {kGotoKeyword, kGosubKeyword, kMarkerKeyword};

// One diagnostic as it is raised. Views are valid during the call only; the statements
// pointed at live as long as the document (but see `statement`). The text depends on the
// kind and the input line alone.
struct Diagnostic {
  static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);
  // Room that WriteText needs, with one byte to spare for a line end.
  static constexpr std::size_t kLongestText = 128;

  explicit Diagnostic(DiagnosticKind kind, std::uint64_t inputLine = 0) : kind(kind), inputLine(inputLine) {}

  DiagnosticKind kind;
  // The input line the message names (1-based); 0 for kOutputTooLarge. For a duplicate
  // label it is the line of the statement the label was to be bound to.
  std::uint64_t inputLine = 0;
  // The file `inputLine` is counted in: an index into the run's sources (0: the input).
  // The console and the output file name an included one behind the text (FileSuffix).
  std::uint32_t file = 0;
  // The label concerned: the one not found, or (see below) the one defined again.
  std::string_view label;
  // kLabelNotFound: where the label stands in the statement text; kNoLabel: where the
  // keyword stands. Offsets count from 0 in the text as the replacement of that keyword
  // found it: after compaction and after the replacements of the keywords before it
  // (GOTO first, then GOSUB, then the XX marker).
  std::size_t statementColumn = kUnknown;
  // kLabelNotFound and kNoLabel: the keyword whose reference it is, and where that keyword
  // stands, counted as statementColumn is (for kNoLabel the two are one place).
  ReferenceKeyword keyword = ReferenceKeyword::kGoto;
  std::size_t keywordColumn = kUnknown;
  // kLabelNotFound and kNoLabel, for a reporter that wants events: an odd number of
  // double quotes stands in front of the keyword (false for any other reporter).
  bool insideString = false;
  // kDuplicateLabel, for a reporter that wants events: the input line and the 0-based
  // column where the repeated label stands, and the statement its first definition
  // names, which stays in force.
  std::uint64_t labelLine = 0;
  std::size_t lineColumn = kUnknown;
  const VelBasicLine* firstDefinition = nullptr;
  // The statement line the diagnostic is stored on (the five line diagnostics), else
  // null. A statement over 30000 is not kept: its line is gone when the call returns.
  // During the write pass its text may be half rewritten: read `label` instead.
  const VelBasicLine* statement = nullptr;
  // Where it stands in the input, for a reporter that wants events (else unplaced):
  // kLabelNotFound: the label's word (empty when no label follows); kNoLabel: the
  // keyword; the limits: the statement, from its first character to the end of its line;
  // kDuplicateLabel: the repeated label. `range.begin` is the place the editors' form
  // names.
  SourceRange range;
  // kLabelNotFound and kNoLabel: where the keyword stands in the input.
  SourceLocation keywordAt;
  // kDirectiveError: what went wrong, as the located form shows it after "error: ".
  std::string_view message;
  // kDirectiveError: a read error or running out of memory in an included file (exit 2
  // and the previous output kept, as for the input), not a fault of the program.
  bool readFault = false;

  // Writes the message as the console shows it, without a line end, into `buffer`
  // (kLongestText bytes) and answers its length. A directive error's message is cut to
  // fit; Text() gives it whole.
  std::size_t WriteText(char* buffer) const;
  std::string Text() const;
};

// What a console or output-file diagnostic of a statement from an included file ends
// with: " in PATH", the path as found.
inline std::string FileSuffix(std::string_view path) { return std::string(" in ").append(path); }

// Makes in `line`, in place of what it held, the line a diagnostic gives on the console
// and in the output file alike: its text, `fileSuffix` (see FileSuffix; empty for the
// input) and a line feed.
void MakeDiagnosticLine(const Diagnostic& diagnostic, std::string_view fileSuffix, std::string& line);

// Hands `count` copies of `line` to `write` (a callable taking a std::string_view), many
// copies to a piece: a statement may give one diagnostic line a million times, and the
// console and the output file take a few large pieces far faster than many small ones.
template <typename Write>
void WriteRepeated(std::string_view line, std::uint64_t count, Write&& write) {
  if (count == 0 || line.empty()) return;
  if (count == 1) {
    write(line);
    return;
  }
  // At least as large as the console's and the output file's buffers, which then pass a
  // piece on without copying it.
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  const std::uint64_t perPiece = std::min<std::uint64_t>(count, (kPieceBytes + line.size() - 1) / line.size());
  std::string piece;
  piece.reserve(static_cast<std::size_t>(perPiece) * line.size());
  for (std::uint64_t i = 0; i < perPiece; ++i) piece.append(line);
  for (std::uint64_t left = count; left > 0;) {
    const std::uint64_t now = std::min(left, perPiece);
    write(std::string_view(piece.data(), static_cast<std::size_t>(now) * line.size()));
    left -= now;
  }
}

// A label after a keyword replaced by the number of the statement it names.
struct Replacement {
  ReferenceKeyword keyword;
  std::uint64_t inputLine;  // of the statement that holds the reference
  // Offsets in the statement text as this keyword's replacement found it (see
  // Diagnostic::statementColumn): the keyword's, and the label's.
  std::size_t keywordColumn;
  std::size_t labelColumn;
  std::string_view label;  // valid during the call only
  std::int16_t number;     // what was written in place of the label
  bool insideString;       // the keyword stands behind an odd number of double quotes
  bool insideWord;         // a letter, digit or underscore stands directly in front of the keyword
  // The statement that holds the reference; its text is being rewritten during the call.
  const VelBasicLine* statement;
  const VelBasicLine* target;  // the statement the label names
  // Where the keyword and the label stand in the input, found when asked, during the call
  // only (the statement's edits so far lead the offsets back); unplaced without `places`.
  // A run may replace millions of references and place only the few it reports.
  const SourcePlaces* places;
  SourceLocation KeywordAt() const;
  SourceRange LabelRange() const;
};

// A label bound to the statement it names, as the read pass binds it.
struct LabelBinding {
  std::string_view label;   // valid during the call only
  std::uint64_t labelLine;  // the input line the label stands on
  std::size_t lineColumn;   // where it begins in that line, from 0
  // The statement it names. Its number may still be -1 (given at the end of the read
  // pass); the line lives as long as the document.
  const VelBasicLine* statement;
  SourceRange range;  // the label in the input
};

// An #include line that names a file, as the read pass reads it: where the name stands
// between its double quotes, and the source it read (an index into the document's
// `sources`), or kNotRead when the line could not be followed.
struct IncludeLine {
  static constexpr std::uint32_t kNotRead = static_cast<std::uint32_t>(-1);
  SourceRange name;
  std::uint32_t source = kNotRead;
};

// An #ifdef or #ifndef and the #endif that closes it, in one file.
struct ConditionalLines {
  SourceLocation begin;  // the `#` of the #ifdef or #ifndef
  SourceLocation end;    // the `#` of the #endif
};

class Reporter {
 public:
  virtual ~Reporter() = default;

  // A pass begins, and ends: the console announces the first and is flushed at the second.
  virtual void PassStarted(Pass) {}
  virtual void PassFinished(Pass) {}
  // Each diagnostic, the moment it is raised.
  virtual void Report(const Diagnostic&) {}
  // The error total that closes the write pass.
  virtual void Total(std::uint64_t) {}

  // What the passes do, for front ends that show more than the console does. Following
  // them costs time and memory on large inputs (a million labels in a row, a line of a
  // million references), so the passes send them only to a reporter whose WantsEvents
  // answers true; only such a reporter gets the place and text of a duplicate label.
  virtual bool WantsEvents() const { return false; }
  // With events: whether the reporter wants the labels' events, the places of the
  // diagnostics and the place of every input line too. One that answers false gets the
  // replacements, its diagnostics unplaced, and the places of the lines that may give a
  // warning only, and pays nothing for a million labels or empty lines in a row.
  virtual bool WantsEveryPlace() const { return true; }
  virtual void LabelBound(const LabelBinding&) {}
  virtual void ReferenceReplaced(const Replacement&) {}
  // With events: whether the reporter wants every replacement made in `statement`. One
  // that answers false hears instead of each label those replacements name, once for
  // each run of replacements of one label (LabelReferenced): a line may name one label
  // millions of times.
  virtual bool WantsReplacementsIn(const VelBasicLine&) const { return true; }
  virtual void LabelReferenced(std::string_view) {}
  // Whether the reporter wants each refused reference of `statement` (a label not found,
  // no label after the keyword) as a diagnostic of its own, with its label and where it
  // stands. One that answers false hears of a row of refusals of one kind, reported with
  // nothing between them, once, with their count (ReportRepeated): they all give the same
  // text, and a line may refuse a million references.
  virtual bool WantsEachRefusalIn(const VelBasicLine&) const { return true; }
  // `count` diagnostics in a row that are all `diagnostic` but for their label and place
  // (which it does not carry); by default each is reported in turn.
  virtual void ReportRepeated(const Diagnostic& diagnostic, std::uint64_t count) {
    for (std::uint64_t i = 0; i < count; ++i) Report(diagnostic);
  }
  // Each #include line that names a file, with events (an editor links the name).
  virtual void IncludeNamed(const IncludeLine&) {}
  // Each #endif that closes an #ifdef or #ifndef, with events (an editor folds the lines
  // between them).
  virtual void ConditionClosed(const ConditionalLines&) {}
};

}  // namespace velprep
