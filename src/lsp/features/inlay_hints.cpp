/*
 * Shows output line numbers inside the source: one in front of each statement and one, behind an
 * arrow, after each reference whose label is defined. Both loops first drop other files and lines
 * outside the range, then test the exact offset, and the result is sorted by offset.
 */
#include "features/inlay_hints.h"

#include <algorithm>

namespace velprep::lsp {

std::vector<InlayHint> InlayHintsIn(const Analysis& analysis, std::string_view text, std::uint32_t file,
                                    TextSpan range) {
  std::vector<InlayHint> hints;
  // A reversed range is turned round, as the tests below need begin at or before end.
  if (range.end < range.begin) std::swap(range.begin, range.end);
  const InputPlaces& places = analysis.PlacesOf(file);
  const std::string_view fileText = analysis.TextOf(text, file);
  const std::uint64_t first = places.InputLineOf(fileText, range.begin);
  const std::uint64_t last = places.InputLineOf(fileText, range.end);
  // Both ends count, so a hint right at the end of the range is kept.
  const auto inRange = [&](std::size_t offset) { return offset >= range.begin && offset <= range.end; };
  for (const Statement& s : analysis.statements) {
    if (s.file != file || s.inputLine < first || s.inputLine > last) continue;
    const std::size_t at = SpanOf(analysis, text, {s.inputLine, s.column, 0, file}).begin;
    if (inRange(at)) hints.push_back({at, std::to_string(s.number), true});
  }
  for (const LabelReference& r : analysis.references) {
    if (r.at.file != file || r.at.line < first || r.at.line > last) continue;
    // Without a definition there is no target number to show, and the lookup below would have no
    // index to use.
    if (r.unread || !r.definition || r.at.length == 0) continue;
    const std::size_t end = SpanOf(analysis, text, r.at).end;
    if (!inRange(end)) continue;
    const Statement& target = analysis.statements[analysis.definitions[*r.definition].statement];
    hints.push_back({end, "\xE2\x86\x92 " + std::to_string(target.number), false});
  }
  // A statement's number comes before a reference at the same place (an empty statement).
  std::stable_sort(hints.begin(), hints.end(),
                   [](const InlayHint& a, const InlayHint& b) { return a.offset < b.offset; });
  return hints;
}

}  // namespace velprep::lsp
