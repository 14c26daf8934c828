// Quick fixes: for a diagnostic or warning of the run, the edits of the text that mend
// it. Each is found from what the run reports and from the reader's parts of the line,
// so that a fix writes what velprep will read as meant.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

struct TextEdit {
  TextSpan span;  // in the text of the diagnostic's source
  std::string newText;
};

struct QuickFix {
  std::string title;
  std::vector<TextEdit> edits;
  bool preferred = false;  // the one fix an editor may apply at a keystroke
};

// The fixes of `analysis.diagnostics[index]` in the run over `text`:
// - a target that is not replaced: XX written in front of it, when it names a label;
// - a label not found: each label "did you mean" offers in its place;
// - a label nothing refers to: the label taken away (with its line, when nothing else
//   stands there);
// - GO TO or GO SUB in two words: written as one;
// - a line over the length limit: split at a colon that ends a statement, the last at
//   which the first part fits, where one exists that no IF stands in front of and that
//   leaves no label at the front of the new line.
std::vector<QuickFix> QuickFixesOf(const Analysis& analysis, std::string_view text, std::size_t index);

}  // namespace velprep::lsp
