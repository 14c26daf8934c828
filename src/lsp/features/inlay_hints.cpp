#include "features/inlay_hints.h"

#include <algorithm>

namespace velprep::lsp {

std::vector<InlayHint> InlayHintsIn(const Analysis& analysis, std::string_view text, TextSpan range) {
  std::vector<InlayHint> hints;
  if (range.end < range.begin) std::swap(range.begin, range.end);
  const std::uint64_t first = analysis.places.InputLineOf(text, range.begin);
  const std::uint64_t last = analysis.places.InputLineOf(text, range.end);
  const auto inRange = [&](std::size_t offset) { return offset >= range.begin && offset <= range.end; };

  auto statement = std::lower_bound(analysis.statements.begin(), analysis.statements.end(), first,
                                    [](const Statement& s, std::uint64_t line) { return s.inputLine < line; });
  auto reference = std::lower_bound(analysis.references.begin(), analysis.references.end(), first,
                                    [](const LabelReference& r, std::uint64_t line) { return r.at.line < line; });
  // Both lists are in input order by line; on a line the references come keyword by
  // keyword, so the hints of a line are put in text order, the statement's number first.
  for (; statement != analysis.statements.end() && statement->inputLine <= last; ++statement) {
    const std::size_t at = SpanOf(analysis, text, {statement->inputLine, statement->column, 0}).begin;
    for (; reference != analysis.references.end() && reference->at.line < statement->inputLine; ++reference) {
    }
    const std::size_t lineBegin = hints.size();
    if (inRange(at)) hints.push_back({at, std::to_string(statement->number), true});
    for (; reference != analysis.references.end() && reference->at.line == statement->inputLine; ++reference) {
      if (reference->unread || !reference->definition || reference->at.length == 0) continue;
      const std::size_t end = SpanOf(analysis, text, reference->at).end;
      if (!inRange(end)) continue;
      const Statement& target = analysis.statements[analysis.definitions[*reference->definition].statement];
      hints.push_back({end, "\xE2\x86\x92 " + std::to_string(target.number), false});
    }
    std::stable_sort(hints.begin() + static_cast<std::ptrdiff_t>(lineBegin), hints.end(),
                     [](const InlayHint& a, const InlayHint& b) { return a.offset < b.offset; });
  }
  return hints;
}

}  // namespace velprep::lsp
