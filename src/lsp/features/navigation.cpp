/*
 * Answers questions about labels by searching the lists that the analysis holds, and turns the
 * places found into byte offsets. FindLabelAt makes a LabelAt out of an offset, and SitesOf,
 * RenameRefusal and NewNameRefusal work from that LabelAt, comparing names with SameLabel.
 * LabelSymbols and ConditionalBlocks instead go through one source and cut its text into parts. No
 * state is kept between calls, so the text given must be the one the analysis was made from.
 */
#include "features/navigation.h"

#include <algorithm>

#include "checks/warnings.h"
#include "model/token.h"
#include "text/char_class.h"

namespace velprep::lsp {
namespace {

// A name that can stand as a label definition "NAME:" and after GOTO: label characters,
// the first of them no digit (a word that starts with a digit is a written line number).
bool IsLabelName(std::string_view name) {
  // The empty test has to come first, since front() needs a character. The run of label characters
  // must reach the end, so one foreign character anywhere rules the name out.
  return !name.empty() && !IsDigit(name.front()) && LabelRunEnd(name, 0) == name.size();
}

// The offset where the client's line that holds `offset` begins.
std::size_t LineStartOf(std::string_view text, std::size_t offset) {
  while (offset > 0 && text[offset - 1] != '\n' && text[offset - 1] != '\r') --offset;
  return offset;
}

}  // namespace

TextSpan SpanOf(const Analysis& analysis, std::string_view text, const SourceSpan& place) {
  const auto [begin, end] = analysis.PlacesOf(place.file).Offsets(analysis.TextOf(text, place.file), place);
  return {begin, end};
}

std::optional<LabelAt> FindLabelAt(const Analysis& analysis, std::string_view text, std::size_t offset,
                                   std::uint32_t file) {
  // Both ends count: a label on bytes 10 to 14 is found from offset 10 through 14, so a cursor
  // right behind its last character still hits it. A span without length has no characters to
  // stand on.
  const auto covers = [&](const SourceSpan& span) {
    if (span.length == 0 || span.file != file) return false;
    const TextSpan bytes = SpanOf(analysis, text, span);
    return offset >= bytes.begin && offset <= bytes.end;
  };
  for (std::size_t i = 0; i < analysis.definitions.size(); ++i) {
    const LabelDefinition& d = analysis.definitions[i];
    // For a duplicate the index is that of the first definition, while the place and the text stay
    // those of the one under the offset.
    if (covers(d.at)) return LabelAt{d.duplicate ? d.first : std::optional<std::size_t>(i), std::nullopt, d.at, d.text};
  }
  for (std::size_t i = 0; i < analysis.references.size(); ++i) {
    const LabelReference& r = analysis.references[i];
    if (covers(r.at)) return LabelAt{r.definition, i, r.at, r.text};
  }
  // Unread definitions have no index in the definitions list, so the one in force is looked up by
  // name.
  for (const LabelDefinition& d : analysis.unreadDefinitions) {
    if (covers(d.at)) return LabelAt{analysis.DefinitionOf(d.text), std::nullopt, d.at, d.text};
  }
  return std::nullopt;
}

// Sites are matched by name and not by index, which brings in duplicates, unread definitions and
// references that name no definition.
std::vector<SourceSpan> SitesOf(const Analysis& analysis, const LabelAt& label, bool withDefinitions) {
  std::vector<SourceSpan> sites;
  if (withDefinitions) {
    for (const auto* list : {&analysis.definitions, &analysis.unreadDefinitions}) {
      for (const LabelDefinition& d : *list) {
        if (SameLabel(d.text, label.text)) sites.push_back(d.at);
      }
    }
  }
  for (const LabelReference& r : analysis.references) {
    if (r.at.length > 0 && SameLabel(r.text, label.text)) sites.push_back(r.at);
  }
  return sites;
}

std::optional<std::string> RenameRefusal(const LabelAt& label) {
  if (IsLabelName(label.text)) return std::nullopt;
  return label.text + " is a line number written in the source, not a label name; it is not renamed";
}

std::optional<std::string> NewNameRefusal(const Analysis& analysis, const LabelAt& label, std::string_view newName) {
  const std::string name(newName);
  if (!IsLabelName(newName)) {
    return "\"" + name + "\" is no label name: letters, digits and underscores, not starting with a digit";
  }
  // The rule of the label-is-keyword warning: a name velprep would misread where it is
  // defined or referenced. Its reason is given without the warning's advice.
  if (const std::optional<std::string> misread = KeywordLabelText(newName)) {
    // The text is cut at its first semicolon; without one, find gives npos and substr keeps the
    // whole text.
    return name + " is no name to rename " + label.text + " to: " + misread->substr(0, misread->find(';'));
  }
  // A change of letter case alone is accepted here, before the search below would meet the label's
  // own definition and refuse it.
  if (SameLabel(newName, label.text)) return std::nullopt;
  for (const auto* list : {&analysis.definitions, &analysis.unreadDefinitions}) {
    for (const LabelDefinition& d : *list) {
      if (SameLabel(d.text, newName)) {
        return "a label " + d.text + " exists already (input line " + std::to_string(d.at.line) +
               "); letter case does not tell labels apart, so " + label.text + " is not renamed";
      }
    }
  }
  return std::nullopt;
}

std::vector<LabelSymbol> LabelSymbols(const Analysis& analysis, std::string_view documentText, std::uint32_t file) {
  const std::string_view text = analysis.TextOf(documentText, file);
  std::vector<const LabelDefinition*> heads;
  for (const LabelDefinition& d : analysis.definitions) {
    // A duplicate heads no part, so the part of the label before it runs on across it.
    if (!d.duplicate && d.at.file == file) heads.push_back(&d);
  }
  std::vector<LabelSymbol> symbols;
  for (std::size_t i = 0; i < heads.size(); ++i) {
    const LabelDefinition& d = *heads[i];
    const TextSpan name = SpanOf(analysis, documentText, d.at);
    TextSpan whole{LineStartOf(text, name.begin), name.end};
    const std::uint64_t lastLine =
        i + 1 < heads.size() ? heads[i + 1]->at.line - 1 : analysis.PlacesOf(file).LineCount();
    if (lastLine >= d.at.line) {
      whole.end = std::max(whole.end, SpanOf(analysis, documentText, {lastLine, 0, 0, file}).end);
    }
    symbols.push_back({d.text, analysis.statements[d.statement].number, name, whole});
  }
  return symbols;
}

std::vector<TextSpan> ConditionalBlocks(const Analysis& analysis, std::string_view documentText, std::uint32_t file) {
  std::vector<TextSpan> blocks;
  const std::string_view text = analysis.TextOf(documentText, file);
  const InputPlaces& places = analysis.PlacesOf(file);
  for (const Analysis::ConditionalBlock& block : analysis.conditionals) {
    if (block.file != file || block.end <= block.begin) continue;
    const auto start = [&](std::uint64_t line) {
      // The subtraction gives an offset only because LineText returns a view into this same text.
      return static_cast<std::size_t>(places.LineText(text, line).data() - text.data());
    };
    blocks.push_back({start(block.begin), start(block.end)});
  }
  return blocks;
}

}  // namespace velprep::lsp
