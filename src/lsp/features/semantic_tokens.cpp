/*
 * Colours one source by laying two readings over each other: the label and marker places that the
 * run recorded, and the parts that LineParts cuts from each line. The run's places are sorted and
 * freed of overlaps first; then each line's parts fill the gaps between them, so the run wins
 * where both cover a character. A last sort and cut give the result.
 */
#include "features/semantic_tokens.h"

#include <algorithm>

#include "checks/line_parts.h"

namespace velprep::lsp {
namespace {

TokenType TypeOf(LinePartKind kind) {
  switch (kind) {
    case LinePartKind::kLabel: return TokenType::kLabel;
    case LinePartKind::kString: return TokenType::kString;
    case LinePartKind::kNumber: return TokenType::kNumber;
    case LinePartKind::kRemark: return TokenType::kRemark;
    case LinePartKind::kKeyword:
    case LinePartKind::kColon: break;
  }
  // Colons would end up here too, but ColouredSpans drops them before it asks for a type.
  return TokenType::kKeyword;
}

bool ByPlace(const ColouredSpan& a, const ColouredSpan& b) {
  return a.at.line != b.at.line ? a.at.line < b.at.line : a.at.column < b.at.column;
}

}  // namespace

std::vector<ColouredSpan> ColouredSpans(const Analysis& analysis, std::string_view text, std::uint32_t file,
                                        std::size_t limit) {
  // What the run found: it knows which words are labels.
  std::vector<ColouredSpan> found;
  const auto add = [&](const SourceSpan& at, TokenType type, bool declaration) {
    if (at.file == file && at.line != 0 && at.length != 0) found.push_back({at, type, declaration});
  };
  for (const LabelDefinition& d : analysis.definitions) add(d.at, TokenType::kLabel, true);
  for (const LabelDefinition& d : analysis.unreadDefinitions) add(d.at, TokenType::kLabel, true);
  for (const LabelReference& r : analysis.references) {
    add(r.at, TokenType::kLabel, false);
    if (r.keyword == ReferenceKeyword::kMarker) add(r.keywordAt, TokenType::kMarker, false);
  }
  std::sort(found.begin(), found.end(), ByPlace);
  // A place found twice (a definition the run and the pieces past the limits both saw)
  // is kept once, and nothing overlaps what comes before it.
  std::vector<ColouredSpan> runSpans;
  for (const ColouredSpan& s : found) {
    // A span at column 5 of length 4 ends in front of column 9: one starting at 7 is dropped, one
    // at 9 is kept.
    if (!runSpans.empty() && runSpans.back().at.line == s.at.line &&
        runSpans.back().at.column + runSpans.back().at.length > s.at.column) {
      continue;
    }
    runSpans.push_back(s);
  }

  // The reader's parts of every line, cut around what the run found.
  std::vector<ColouredSpan> spans;
  const InputPlaces& places = analysis.PlacesOf(file);
  const std::string_view fileText = analysis.TextOf(text, file);
  auto next = runSpans.begin();
  // The limit is tested only between lines, so the last line may overshoot it; the resize at the
  // end cuts the surplus.
  for (std::uint64_t line = 1; line <= places.LineCount() && spans.size() < limit; ++line) {
    const auto lineEnd = std::find_if(next, runSpans.end(), [&](const ColouredSpan& s) { return s.at.line > line; });
    const std::vector<LinePart> parts = LineParts(places.LineAsRead(fileText, line));
    auto run = next;
    for (const LinePart& part : parts) {
      if (part.kind == LinePartKind::kColon) continue;
      const TokenType type = TypeOf(part.kind);
      std::size_t from = part.begin;
      while (run != lineEnd && run->at.column + run->at.length <= from) spans.push_back(*run++);
      // A part from 0 to 10 with a run span at 4 of length 3 gives the pieces 0 to 4 and 7 to 10.
      // The run span itself is not taken here, as it may reach into the next part.
      for (auto over = run; over != lineEnd && over->at.column < part.end; ++over) {
        if (over->at.column > from) spans.push_back({{line, from, over->at.column - from, file}, type, false});
        from = std::max(from, over->at.column + over->at.length);
      }
      if (from < part.end) {
        // A label part that no run span covers is marked as a definition.
        spans.push_back({{line, from, part.end - from, file}, type, part.kind == LinePartKind::kLabel});
      }
    }
    while (run != lineEnd) spans.push_back(*run++);
    next = lineEnd;
  }
  // Run spans are added after the pieces on both sides of them, so text order has to be restored,
  // and before the cut, which must drop the last places.
  std::stable_sort(spans.begin(), spans.end(), ByPlace);
  if (spans.size() > limit) spans.resize(limit);
  return spans;
}

}  // namespace velprep::lsp
