/*
 * Turns one diagnostic of a run into text edits. QuickFixesOf picks a helper by the warning's name
 * or the diagnostic's kind; helpers that need the line read it without carriage returns, as its
 * columns are counted, and SpanOf turns columns back into byte offsets in the diagnostic's source.
 * A helper answers an empty list when the line lacks the shape it edits. The analysis must come
 * from this same text, or the offsets miss.
 */
#include "features/code_actions.h"

#include <algorithm>

#include "checks/line_parts.h"
#include "checks/warnings.h"
#include "model/line.h"
#include "text/statement_scan.h"

namespace velprep::lsp {
namespace {

// The bytes of input line `line` of `file` from column `from` to `to` (as read).
TextSpan Columns(const Analysis& analysis, std::string_view text, std::uint32_t file, std::uint64_t line,
                 std::size_t from, std::size_t to) {
  // An empty or reversed range becomes a place of no width at `from`, which also keeps `to - 1`
  // below from wrapping round when `to` is 0.
  if (to <= from) {
    const std::size_t at = SpanOf(analysis, text, {line, from, 0, file}).begin;
    return {at, at};
  }
  const TextSpan first = SpanOf(analysis, text, {line, from, 1, file});
  return {first.begin, SpanOf(analysis, text, {line, to - 1, 1, file}).end};
}

// Where the text of `line` begins, and where the next line begins; for the last line,
// where its bytes end (a control-Z behind it, and what follows, stay).
TextSpan WholeLine(const Analysis& analysis, std::string_view text, std::uint32_t file, std::uint64_t line) {
  const InputPlaces& places = analysis.PlacesOf(file);
  const std::size_t begin = SpanOf(analysis, text, {line, 0, 0, file}).begin;
  // Ending at the start of the next line takes the line feed in, so removing the span leaves no
  // empty line.
  if (line < places.LineCount()) return {begin, SpanOf(analysis, text, {line + 1, 0, 0, file}).begin};
  return {begin, begin + places.LineText(analysis.TextOf(text, file), line).size()};
}

std::vector<QuickFix> Unreplaced(const Analysis& analysis, std::string_view text, const AnalysisDiagnostic& d) {
  const std::string line = analysis.PlacesOf(d.at.file).LineAsRead(analysis.TextOf(text, d.at.file), d.at.line);
  if (d.at.length == 0 || d.at.column + d.at.length > line.size()) return {};
  const std::string target = line.substr(d.at.column, d.at.length);
  // XX in front of a word that names no statement gives "Label Not Found".
  if (!analysis.DefinitionOf(target)) return {};
  const std::size_t at = SpanOf(analysis, text, d.at).begin;
  return {{"Write XX in front of " + target, {{{at, at}, "XX "}}, true}};
}

std::vector<QuickFix> NotFound(const Analysis& analysis, std::string_view text, const AnalysisDiagnostic& d) {
  if (d.label.empty() || d.at.length == 0) return {};
  NearestLabelSearch search(d.label);
  for (const LabelDefinition& definition : analysis.definitions) {
    if (!definition.duplicate) search.Consider(definition.text);
  }
  std::vector<QuickFix> fixes;
  const TextSpan span = SpanOf(analysis, text, d.at);
  for (const std::string& name : search.Names()) {
    // With several names to choose from none is preferred, since an editor may apply a preferred
    // fix at a keystroke.
    fixes.push_back({"Change " + d.label + " to " + name, {{span, name}}, search.Names().size() == 1});
  }
  return fixes;
}

std::vector<QuickFix> UnusedLabel(const Analysis& analysis, std::string_view text, const AnalysisDiagnostic& d) {
  const std::string line = analysis.PlacesOf(d.at.file).LineAsRead(analysis.TextOf(text, d.at.file), d.at.line);
  const std::vector<LinePart> parts = LineParts(line);
  if (parts.empty() || parts[0].kind != LinePartKind::kLabel) return {};
  const std::string label = line.substr(parts[0].begin, parts[0].end - parts[0].begin);
  // The label, its colon and the blanks behind them; the blanks in front stay.
  const std::size_t end = SkipBlanks(line, std::min(parts[0].end + 1, line.size()));
  // In `LOOP: PRINT 1` the label ends at 4, so `end` is 6 and columns 0 to 6 go; in `LOOP:` `end`
  // is 5, the line's size, and the whole line goes.
  const bool alone = end == line.size();
  const TextSpan span = alone ? WholeLine(analysis, text, d.at.file, d.at.line)
                              : Columns(analysis, text, d.at.file, d.at.line, parts[0].begin, end);
  return {{"Remove the unused label " + label, {{span, ""}}, true}};
}

std::vector<QuickFix> TwoWords(const Analysis& analysis, std::string_view text, const AnalysisDiagnostic& d) {
  const std::string line = analysis.PlacesOf(d.at.file).LineAsRead(analysis.TextOf(text, d.at.file), d.at.line);
  const std::vector<LinePart> parts = LineParts(line);
  const LinePart* keyword = nullptr;
  for (const LinePart& part : parts) {
    if (part.begin >= d.at.column) break;
    // The last flagged keyword in front of the diagnostic's column is the one joined; the break
    // relies on parts in column order.
    if (part.kind == LinePartKind::kKeyword && part.flag) keyword = &part;
  }
  if (keyword == nullptr) return {};
  const std::string written = line.substr(keyword->begin, keyword->end - keyword->begin);
  // `GO  SUB` with two blanks has its last blank at 3, so `second` is 4 and the result is `GOSUB`;
  // the letters keep their case.
  const std::size_t second = written.find_last_of(" \t") + 1;
  const std::string joined = written.substr(0, 2) + written.substr(second);
  return {{"Write " + written + " as " + joined,
           {{Columns(analysis, text, d.at.file, d.at.line, keyword->begin, keyword->end), joined}},
           true}};
}

std::vector<QuickFix> LongLine(const Analysis& analysis, std::string_view text, const AnalysisDiagnostic& d) {
  const std::string_view fileText = analysis.TextOf(text, d.at.file);
  const InputPlaces& places = analysis.PlacesOf(d.at.file);
  const std::string line = places.LineAsRead(fileText, d.at.line);
  const Statement* statement = analysis.StatementOn(d.at.line, d.at.file);
  if (statement == nullptr) return {};
  // The number and the blank behind it count against the limit: number 100 takes 4.
  const std::size_t numberWidth = std::to_string(statement->number).size() + 1;
  // The colons a line can be split at: what follows is a statement of its own, not the
  // rest of an IF, and does not begin with what the reader takes for a label.
  std::optional<std::size_t> chosen;
  for (const LinePart& part : LineParts(line)) {
    if (part.kind != LinePartKind::kColon || part.flag || part.begin < statement->column) continue;
    const std::size_t rest = SkipBlanks(line, part.end);
    if (rest == line.size()) continue;
    const std::vector<LinePart> after = LineParts(std::string_view(line).substr(rest));
    if (!after.empty() && after[0].kind == LinePartKind::kLabel) continue;
    // The first part as written, in front of the colon, with the statement's number.
    const bool fits = numberWidth + (part.begin - statement->column) <= kMaxCharsPerLine;
    // The last colon that fits wins. With number 100, the statement at column 0 and a limit of
    // 160, a colon at 120 gives 124, one at 150 gives 154 and replaces it, and one at 170 gives
    // 174 and ends the search, as later ones only give more. If the first usable colon does not
    // fit, it is still taken.
    if (!chosen || fits) chosen = part.begin;
    if (!fits) break;
  }
  if (!chosen) return {};
  const std::string_view raw = places.LineText(fileText, d.at.line);
  // The new line end follows the line's own: CRLF where a carriage return stands last, else a
  // plain line feed, also for a last line without an ending.
  const std::string lineEnd = !raw.empty() && raw.back() == '\r' ? "\r\n" : "\n";
  const std::string indent = line.substr(0, SkipBlanks(line, 0));
  const std::size_t rest = SkipBlanks(line, *chosen + 1);
  return {
      {"Split the line at the colon in front of " + line.substr(rest, std::min<std::size_t>(20, line.size() - rest)),
       {{Columns(analysis, text, d.at.file, d.at.line, *chosen, rest), lineEnd + indent}},
       true}};
}

}  // namespace

// `index` is not checked and must be below the number of diagnostics.
std::vector<QuickFix> QuickFixesOf(const Analysis& analysis, std::string_view text, std::size_t index) {
  const AnalysisDiagnostic& d = analysis.diagnostics[index];
  if (d.at.line == 0) return {};
  // Warnings are told apart by name and must be handled first: their `kind` means nothing and
  // defaults to kLabelNotFound, which would lead them into NotFound.
  if (d.warning) {
    if (d.code == WarningName(WarningKind::kUnreplaced)) return Unreplaced(analysis, text, d);
    if (d.code == WarningName(WarningKind::kUnusedLabel)) return UnusedLabel(analysis, text, d);
    if (d.code == WarningName(WarningKind::kGoTo)) return TwoWords(analysis, text, d);
    return {};
  }
  if (d.kind == DiagnosticKind::kLabelNotFound) return NotFound(analysis, text, d);
  if (d.kind == DiagnosticKind::kMaxCharsPerLine) return LongLine(analysis, text, d);
  return {};
}

}  // namespace velprep::lsp
