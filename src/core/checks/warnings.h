// Warnings: places where a program converts without a diagnostic but will not run as its
// author meant. A target that BASIC reads as a line number but that was not replaced, a
// replacement inside a string or a longer word, a label nothing refers to, and a label
// spelled like a keyword. The checks only look; they change neither the statements nor
// the output, and a front end decides whether and how to show what they find.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velprep {

enum class WarningKind : std::uint8_t {
  kUnreplaced,      // a line-number target that was not replaced
  kInString,        // a replacement inside a string literal
  kInName,          // a replacement inside a longer word
  kInRemark,        // a replacement inside a remark kept by -R
  kGoTo,            // a target after GO TO or GO SUB written in two words
  kUnusedLabel,     // a label that nothing refers to
  kLabelIsKeyword,  // a label spelled like a keyword, or beginning with GOTO, GOSUB or XX
  kDefineIsLabel,   // a name of #define that is also a label
  kUnusedDefine,    // a name of #define that nothing uses
};

// One warning as everything outside the check knows it. A new warning is a kind above and
// a row below; --warn, --help, the language server's options, the page and the fuzz target
// take it from here.
struct WarningRow {
  WarningKind kind;
  std::string_view name;     // what --warn=NAME and [-WNAME] call it
  bool onByDefault;          // shown without any option
  std::string_view summary;  // what it reports, for --help
  std::string_view anchor;   // its section in docs/warnings.md
};

// The warnings that mean a program will not run as written are on without any option;
// unused-label, label-is-keyword and the two about names of #define, which may well be
// meant, only on request.
inline constexpr WarningRow kWarningRows[] = {
    {WarningKind::kUnreplaced, "unreplaced", true, "a target that BASIC reads as a line number, not replaced",
     "unreplaced"},
    {WarningKind::kInString, "in-string", true, "GOTO, GOSUB or XX inside a string", "in-string"},
    {WarningKind::kInName, "in-name", true, "GOTO, GOSUB or XX inside a longer word", "in-name"},
    {WarningKind::kInRemark, "in-remark", true, "GOTO, GOSUB or XX inside a remark kept by -R", "in-remark"},
    {WarningKind::kGoTo, "go-to", true, "a target after GO TO or GO SUB in two words", "go-to"},
    {WarningKind::kUnusedLabel, "unused-label", false, "a label nothing refers to", "unused-label"},
    {WarningKind::kLabelIsKeyword, "label-is-keyword", false,
     "a label spelled like a keyword, or holding GOTO, GOSUB, XX", "label-is-keyword"},
    {WarningKind::kDefineIsLabel, "define-is-label", false, "a name of #define that is also a label",
     "define-is-label"},
    {WarningKind::kUnusedDefine, "unused-define", false, "a name of #define that no line uses", "unused-define"},
};
inline constexpr std::size_t kWarningKinds = std::size(kWarningRows);

// Every kind has its row, at the kind's place, and every name its own.
constexpr bool WarningRowsInOrder() {
  for (std::size_t i = 0; i < kWarningKinds; ++i) {
    if (static_cast<std::size_t>(kWarningRows[i].kind) != i || kWarningRows[i].name.empty()) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kWarningRows[j].name == kWarningRows[i].name) return false;
    }
  }
  return true;
}
static_assert(kWarningKinds == static_cast<std::size_t>(WarningKind::kUnusedDefine) + 1,
              "a warning kind without its row in kWarningRows, or a row too many");
static_assert(WarningRowsInOrder(), "kWarningRows must list the kinds in their order, each name once");

constexpr const WarningRow& RowOf(WarningKind kind) { return kWarningRows[static_cast<std::size_t>(kind)]; }

constexpr bool WarningOnByDefault(WarningKind kind) { return RowOf(kind).onByDefault; }

// For each warning, true when it is off without any option.
constexpr std::array<bool, kWarningKinds> WarningsOffByDefault() {
  std::array<bool, kWarningKinds> off{};
  for (std::size_t i = 0; i < kWarningKinds; ++i) off[i] = !WarningOnByDefault(static_cast<WarningKind>(i));
  return off;
}

// The name a warning is switched by: "unreplaced", "in-string", "in-name", "in-remark",
// "go-to", "unused-label", "label-is-keyword".
std::string_view WarningName(WarningKind kind);
// The warning of that name (exact, lower case), or nothing.
std::optional<WarningKind> WarningNamed(std::string_view name);

// One finding, placed in the input: line and column count from 1 (the column in bytes of
// the input line as read, label and blanks included).
struct Warning {
  WarningKind kind;
  std::uint64_t inputLine;
  std::size_t column;
  std::string text;        // what is wrong and how to fix it, without the kind's name
  std::uint32_t file = 0;  // the source the place stands in (0: the input)
  friend bool operator==(const Warning&, const Warning&) = default;
};

// The editors' form: "FILE:LINE:COLUMN: SEVERITY: TEXT", followed for a warning by
// " [-Wname]", or for a warning made an error (--warn=error) by "error: TEXT
// [-Werror=name]". No line end.
std::string FormatWarning(std::string_view file, const Warning& warning, bool asError = false);
std::string FormatLocated(std::string_view file, std::uint64_t line, std::size_t column, std::string_view severity,
                          std::string_view text);

// A target that BASIC reads as a line number and that no GOTO, GOSUB or XX in front of it
// hands to the replacement.
struct UnreplacedTarget {
  std::size_t offset;     // where it begins in the statement text
  std::string target;     // as written
  std::string after;      // what it follows: THEN, ELSE, ON ... GOTO, RESTORE, RUN, RESUME, GO TO
  bool number;            // a written line number, not a name
  bool twoWords = false;  // after GO TO or GO SUB, which velprep does not read as GOTO or GOSUB
};

// The unreplaced targets of one statement text as the read pass leaves it (compacted,
// nothing replaced yet): the targets after THEN and ELSE, every target after the first of
// an ON ... GOTO or ON ... GOSUB list, those of RESTORE, RUN and RESUME, and every target
// of GO TO and GO SUB written in two words (marked `twoWords`). A name there
// is reported when `isLabel` says it is one (a statement of a BASIC whose keywords the
// check does not know, THEN HGR, is not); a written number when `numbersAreRenumbered`
// (the statements get new numbers, so the written one names nothing). Quoted text, DATA
// and what follows REM are not looked at.
std::vector<UnreplacedTarget> FindUnreplacedTargets(std::string_view statement, bool numbersAreRenumbered,
                                                    const std::function<bool(std::string_view)>& isLabel);

// The warning text for such a target.
std::string UnreplacedText(const UnreplacedTarget& target);

// Why a label is easy to mistake, or nothing: spelled like a BASIC keyword (CLS: at the
// front of a line is taken for a label), or beginning with GOTO, GOSUB or XX, which the
// replacement finds inside it.
std::optional<std::string> KeywordLabelText(std::string_view label);

// The distance of two labels, letter case ignored: the fewest characters to insert,
// delete or change, or neighbours to swap, to make the one the other; nothing when it is
// over `limit`. The work is about (limit * 2 + 1) * the length of the shorter label.
std::optional<std::size_t> LabelDistance(std::string_view a, std::string_view b, std::size_t limit);

// The defined labels nearest to a label not found, as "did you mean" offers them: those
// within a third of its length (LabelDistance) at the smallest distance found, at most
// kShown of them in the order weighed. A written line number is neither asked for nor
// offered. Labels are weighed one at a time, so a caller may stop when it has spent enough.
class NearestLabelSearch {
 public:
  static constexpr std::size_t kShown = 3;
  explicit NearestLabelSearch(std::string_view missing);
  // Weighs one defined label; answers the work it cost (about the steps of LabelDistance).
  std::size_t Consider(std::string_view label);
  const std::vector<std::string>& Names() const { return names_; }

 private:
  std::string missing_;
  std::size_t limit_;
  std::size_t best_;
  std::vector<std::string> names_;
};

// "did you mean A?", "did you mean A or B?", "did you mean A, B or C?"; empty for none.
std::string DidYouMean(const std::vector<std::string>& names);

// True when `word` is a BASIC keyword, in any letter case.
bool IsBasicKeyword(std::string_view word);

// True when the letters of `text` right in front of `at` are a keyword that a line number
// follows (THEN, ELSE, RESTORE, RUN, RESUME) and no letter stands before it: a marker
// written against it, THENXX TOP, gives THEN 110 and stands inside no name.
bool TargetKeywordEndsAt(std::string_view text, std::size_t at);

// Where the remark of a statement text begins: at its first REM token, the one the read
// pass drops without -R; npos when there is none.
std::size_t RemarkBegin(std::string_view statement);

}  // namespace velprep
