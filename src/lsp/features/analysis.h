// What the server knows about a program: the diagnostics, label definitions, references
// and statements of one run of the core's two passes over the document's text, placed
// in the input as velprep counts it (1-based input lines, byte columns in a line from
// which carriage returns are dropped).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/run_options.h"
#include "model/reporter.h"

namespace velprep {
class SourceProvider;
}

namespace velprep::lsp {

// A place in the input: `length` bytes from `column` of input line `line`; length 0 at
// column 0 is the whole line, length 0 elsewhere the place between two characters. Line
// 0 is no place (the output-size message concerns no line). `file` is the source the line
// stands in: 0 for the document, k for Analysis::included[k - 1].
struct SourceSpan {
  std::uint64_t line = 0;
  std::size_t column = 0;
  std::size_t length = 0;
  std::uint32_t file = 0;
  bool operator==(const SourceSpan&) const = default;
};

struct AnalysisDiagnostic {
  bool warning = false;
  DiagnosticKind kind = DiagnosticKind::kLabelNotFound;  // for a diagnostic, not a warning
  std::string label;    // a label not found, as written (empty when none follows the keyword)
  std::string message;  // the text as the console shows it
  std::string code;     // a warning's name, as --warn=no-NAME takes it
  SourceSpan at;
  // When not 0: the range runs on to the end of this later input line (a duplicate
  // label alone on its line, and the statement whose line the message names).
  std::uint64_t throughLine = 0;
  std::optional<SourceSpan> related;  // the first definition, for a duplicate label
  std::string relatedMessage;
};

struct LabelDefinition {
  std::string text;
  SourceSpan at;
  std::size_t statement = 0;         // index into Analysis::statements
  bool duplicate = false;            // a second definition, which binds nothing
  std::optional<std::size_t> first;  // for a duplicate: the definition in force
};

struct LabelReference {
  std::string text;  // as written
  SourceSpan at;
  std::optional<std::size_t> definition;  // index into Analysis::definitions, none when not found
  ReferenceKeyword keyword = ReferenceKeyword::kGoto;
  SourceSpan keywordAt;  // where the keyword stands; line 0 when the core did not place it
  bool unread = false;   // found by AddPlacesPastTheLimits: its statement is not in the output
};

struct Statement {
  std::uint64_t inputLine = 0;
  std::size_t column = 0;  // where its first character stands on its input line, from 0
  std::int16_t number = 0;
  std::string output;      // the output line: the number, a blank and the text
  std::uint32_t file = 0;  // the source that holds its input line
  // A RETURN that ends a subroutine stands in it (not behind IF, not in a remark).
  bool returns = false;
};

// Where velprep's input lines stand in a document's text. velprep drops every carriage
// return and ends a line at a line feed only, so its line numbers and columns differ from
// the client's where a carriage return stands alone or inside a line; a control-Z ends
// its input, so no line stands behind one.
class InputPlaces {
 public:
  InputPlaces() = default;
  explicit InputPlaces(std::string_view text);

  // The byte offsets in `text` that a span covers; a span of length 0 at column 0 covers
  // its whole line, without the line end.
  std::pair<std::size_t, std::size_t> Offsets(std::string_view text, const SourceSpan& span) const;
  // The 1-based input line that holds a byte offset.
  std::uint64_t InputLineOf(std::string_view text, std::size_t offset) const;
  std::uint64_t LineCount() const { return starts_.size(); }
  // The bytes of input line `line` (1-based), carriage returns included, without its line
  // feed; empty for a line that is not there.
  std::string_view LineText(std::string_view text, std::uint64_t line) const;
  // Input line `line` as velprep reads it: without its carriage returns.
  std::string LineAsRead(std::string_view text, std::uint64_t line) const;
  // The word of label characters at `column` of input line `line` (without carriage
  // returns), at least one character; the whole line when the column is past its end.
  SourceSpan WordAt(std::string_view text, std::uint64_t line, std::size_t column) const;

 private:
  // The offset in the text of `column` (without carriage returns) of the line that
  // begins at `lineStart` and holds `lineSize` bytes.
  std::size_t OffsetOf(std::size_t lineStart, std::size_t lineSize, std::size_t column) const;
  // How many carriage returns stand at offsets [begin, end).
  std::size_t ReturnsIn(std::size_t begin, std::size_t end) const;

  std::vector<std::size_t> starts_;   // where each input line begins
  std::size_t end_ = 0;               // where the text ends for velprep: at a control-Z, if any
  std::vector<std::size_t> returns_;  // where each carriage return stands
};

// A file that the run read besides the document, through an #include: its name as found
// and its bytes as read, which the places in it count in.
struct IncludedFile {
  std::string path;
  std::shared_ptr<const std::string> text;
  InputPlaces places;
};

struct Analysis {
  std::vector<AnalysisDiagnostic> diagnostics;
  std::vector<LabelDefinition> definitions;
  std::vector<LabelReference> references;  // in input order
  std::vector<Statement> statements;       // in input order
  InputPlaces places;                      // where the input lines of the text stand
  std::vector<IncludedFile> included;      // the files read through #include, in the order read
  std::vector<std::string> definedNames;   // the names of #define and --define, each once
  // Each #include line's file name, and the file it read (an index as SourceSpan::file
  // counts them), or none when the line was not followed.
  struct IncludeLink {
    SourceSpan name;
    std::optional<std::uint32_t> file;
  };
  std::vector<IncludeLink> includeLinks;
  // Each #ifdef or #ifndef with its #endif: their input lines, in the file they stand in.
  struct ConditionalBlock {
    std::uint64_t begin;
    std::uint64_t end;
    std::uint32_t file;
  };
  std::vector<ConditionalBlock> conditionals;
  // Filled by AddPlacesPastTheLimits: labels defined where the run did not read, and
  // whether the references there are in `references` too.
  std::vector<LabelDefinition> unreadDefinitions;
  bool everyPlace = false;
  // The input line the pieces have read through, none before the first.
  std::optional<std::uint64_t> piecesReadThrough;

  // The input line through which the places of the text are known: the run's last
  // statement's, or the pieces'.
  std::uint64_t PlacesReadThrough() const;

  // The definition in force of a label, or none.
  std::optional<std::size_t> DefinitionOf(std::string_view label) const;

  // The statement that input line `line` of `file` holds, or none.
  const Statement* StatementOn(std::uint64_t line, std::uint32_t file = 0) const;

  // Where the lines of source `file` stand, and its text (`text` is the document's).
  const InputPlaces& PlacesOf(std::uint32_t file) const { return file == 0 ? places : included[file - 1].places; }
  std::string_view TextOf(std::string_view text, std::uint32_t file) const {
    return file == 0 ? text : std::string_view(*included[file - 1].text);
  }
};

// Runs both passes over `text`, the document at `path` (empty for a document that names
// no file), with `options` and gathers what they report; `sources` answers its #include
// lines (none: every #include is refused).
Analysis Analyze(std::string_view text, const RunOptions& options, const std::string& path = "",
                 SourceProvider* sources = nullptr);

// Adds the references and label definitions of the text that the run did not read, once
// a limit (600 statements, a number past 30000) ended its read pass: navigation sees every
// place of a label whatever the limits do to the output. The diagnostics stay the run's.
// The text is read in pieces, each a run of the passes from the line behind the one
// before (about 600 statements); with `pieces`, at most that many in this call, and the
// next call goes on from there, so that a large document is read between the client's
// messages. Answers true once the whole text is read.
inline constexpr std::size_t kEveryPiece = static_cast<std::size_t>(-1);
bool AddPlacesPastTheLimits(Analysis& analysis, std::string_view text, const RunOptions& options,
                            std::size_t pieces = kEveryPiece);

// The places on input line `line` of the text, for a request there before the pieces of
// AddPlacesPastTheLimits have reached it: one piece read from that line on is added for as
// long as the object lives, and taken away again after. A piece that begins on the line
// finds the same places on it as the piece that holds it, since a label and a reference
// stand on one line and what the lines in front do ends at a line's end.
class PlacesOnLine {
 public:
  PlacesOnLine(Analysis& analysis, std::string_view text, const RunOptions& options, std::uint64_t line);
  ~PlacesOnLine();
  PlacesOnLine(const PlacesOnLine&) = delete;
  PlacesOnLine& operator=(const PlacesOnLine&) = delete;

 private:
  Analysis& analysis_;
  std::size_t references_;
  std::size_t definitions_;
};

// Tells whether two labels are one label for velprep (letter case does not count).
bool SameLabel(std::string_view a, std::string_view b);

}  // namespace velprep::lsp
