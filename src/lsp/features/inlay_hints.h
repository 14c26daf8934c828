// The numbers velprep gives a program, shown in the text: the line number in front of
// every statement, and behind each reference the number it will be replaced by.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

struct InlayHint {
  std::size_t offset;  // where it stands in the text
  std::string label;
  bool statementNumber;  // in front of a statement (else behind a reference)
};

// The hints whose places lie in `range` (its ends included), in text order. A reference
// that names no statement, or that stands where the run did not read, gets none.
std::vector<InlayHint> InlayHintsIn(const Analysis& analysis, std::string_view text, TextSpan range);

}  // namespace velprep::lsp
