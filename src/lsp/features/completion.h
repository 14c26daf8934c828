// Completion of labels where velprep reads one: behind GOTO, GOSUB or the XX marker, and
// the white space after it, with part of a label typed or none; and of the names defined
// by #define and --define, there and behind any word begun.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

struct LabelCompletion {
  std::string label;
  std::string detail;        // "line 100: 100 PRINT 1"
  bool definedName = false;  // a name of #define or --define, not a label
};

struct Completions {
  TextSpan replaced;  // what is typed of the label
  std::vector<LabelCompletion> items;
};

// The labels offered at `offset`, each defined label once; none where no label is read.
Completions CompleteAt(const Analysis& analysis, std::string_view text, std::size_t offset);

}  // namespace velprep::lsp
