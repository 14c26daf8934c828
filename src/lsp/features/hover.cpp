/*
 * Answers a hover in two steps: a label at the offset is told about first, and only without one
 * does the statement on that input line answer.
 */
#include "features/hover.h"

#include "model/line.h"

namespace velprep::lsp {

std::optional<HoverText> HoverAt(const Analysis& analysis, std::string_view text, std::size_t offset,
                                 std::uint32_t file) {
  if (const std::optional<LabelAt> label = FindLabelAt(analysis, text, offset, file)) {
    if (!label->definition) return HoverText{label->text + ": no label of this name is defined", "", label->at};
    const Statement& s = analysis.statements[analysis.definitions[*label->definition].statement];
    return HoverText{label->text + ": line " + std::to_string(s.number), s.output, label->at};
  }
  const Statement* s =
      analysis.StatementOn(analysis.PlacesOf(file).InputLineOf(analysis.TextOf(text, file), offset), file);
  // A line that gave no statement has nothing to tell. The length counts the number and its blank:
  // `100 PRINT 1` is 11 characters.
  if (s == nullptr) return std::nullopt;
  return HoverText{"line " + std::to_string(s->number) + ": " + std::to_string(s->output.size()) + " of " +
                       std::to_string(kMaxCharsPerLine) + " characters",
                   s->output, std::nullopt};
}

}  // namespace velprep::lsp
