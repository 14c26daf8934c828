// The numbers velprep gives a program, shown in the text: the line number in front of
// every statement, and behind each reference the number it will be replaced by.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

struct InlayHint {
  std::size_t offset;  // where it stands in the text of its file
  std::string label;
  bool statementNumber;  // in front of a statement (else behind a reference)
};

// The hints of source `file` of the run over `text` whose places lie in `range` of that
// file's text (its ends included), in text order. A reference that names no statement,
// or that stands where the run did not read, gets none.
std::vector<InlayHint> InlayHintsIn(const Analysis& analysis, std::string_view text, std::uint32_t file,
                                    TextSpan range);

}  // namespace velprep::lsp
