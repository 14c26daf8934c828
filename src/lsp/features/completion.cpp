#include "features/completion.h"

#include "model/reporter.h"
#include "text/char_class.h"

namespace velprep::lsp {

Completions CompleteAt(const Analysis& analysis, std::string_view text, std::size_t offset) {
  std::size_t lineStart = offset;
  while (lineStart > 0 && text[lineStart - 1] != '\n' && text[lineStart - 1] != '\r') --lineStart;
  std::size_t wordStart = offset;
  while (wordStart > lineStart && IsLabelChar(text[wordStart - 1])) --wordStart;
  std::size_t keywordEnd = wordStart;
  while (keywordEnd > lineStart && (text[keywordEnd - 1] == ' ' || text[keywordEnd - 1] == '\t')) --keywordEnd;
  const std::string_view before = text.substr(lineStart, keywordEnd - lineStart);
  const auto endsWith = [&](std::string_view keyword) {
    return before.size() >= keyword.size() && SameLabel(before.substr(before.size() - keyword.size()), keyword);
  };
  const bool afterMarker =
      endsWith(kMarkerKeyword) && keywordEnd < wordStart;  // the marker takes the character after it
  Completions completions{{wordStart, offset}, {}};
  const bool reference = endsWith(kGotoKeyword) || endsWith(kGosubKeyword) || afterMarker;
  if (reference) {
    // The labels of every file of the program.
    for (const LabelDefinition& d : analysis.definitions) {
      if (d.duplicate) continue;
      const Statement& s = analysis.statements[d.statement];
      completions.items.push_back({d.text, "line " + std::to_string(s.number) + ": " + s.output});
    }
  }
  // A defined name may stand wherever a word does: it is offered where a label is read,
  // and elsewhere once a word it begins with is typed.
  const std::string_view typed = text.substr(wordStart, offset - wordStart);
  if (!reference && typed.empty()) return completions;
  for (const std::string& name : analysis.definedNames) {
    if (reference ||
        (name.size() >= typed.size() && SameLabel(std::string_view(name).substr(0, typed.size()), typed))) {
      completions.items.push_back({name, "defined name", true});
    }
  }
  return completions;
}

}  // namespace velprep::lsp
