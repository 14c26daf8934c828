/*
 * Searches several sources for labels by filtering what LabelSymbols gives for each through
 * MatchesQuery.
 */
#include "features/workspace_symbols.h"

#include "text/char_class.h"

namespace velprep::lsp {

bool MatchesQuery(std::string_view name, std::string_view query) {
  std::size_t at = 0;
  // Each character takes its earliest match, leaving the most of the name for the rest: "ac" finds
  // "ABC", "ca" does not.
  for (const char c : query) {
    while (at < name.size() && ToUpper(name[at]) != ToUpper(c)) ++at;
    if (at == name.size()) return false;
    ++at;
  }
  return true;
}

std::vector<FoundLabel> LabelsMatching(const std::vector<SymbolSource>& sources, std::string_view query) {
  std::vector<FoundLabel> found;
  for (std::size_t i = 0; i < sources.size(); ++i) {
    for (LabelSymbol& symbol : LabelSymbols(*sources[i].analysis, sources[i].text, sources[i].file)) {
      if (MatchesQuery(symbol.name, query)) found.push_back({i, std::move(symbol)});
    }
  }
  return found;
}

}  // namespace velprep::lsp
