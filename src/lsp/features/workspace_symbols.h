// The labels of every file the server knows, found by a query: the workspace's symbols.
// Each file is one source of labels: an open document, or a file that a program's run
// takes in through #include; the search takes any number of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

// One file's labels: the analysis of the run that reads it, the run's document text, and
// the file's index among the run's sources.
struct SymbolSource {
  const Analysis* analysis;
  std::string_view text;
  std::uint32_t file = 0;
};

struct FoundLabel {
  std::size_t source;  // index into the sources given
  LabelSymbol symbol;
};

// True when every character of `query` stands in `name` in its order, letter case
// ignored, as labels ignore it; an empty query matches every name.
bool MatchesQuery(std::string_view name, std::string_view query);

// The labels in force of every source that match `query`, source after source, each in
// input order.
std::vector<FoundLabel> LabelsMatching(const std::vector<SymbolSource>& sources, std::string_view query);

}  // namespace velprep::lsp
