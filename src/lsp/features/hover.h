// What the server tells about a place: for a label, the statement it names and its
// line; elsewhere, the output line the place's input line becomes and its length against
// the target's limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

struct HoverText {
  std::string title;                // "SHOW: line 130", "line 120: 12 of 160 characters"
  std::string code;                 // the output line shown under it, or empty
  std::optional<SourceSpan> label;  // the label the place is on
};

// What to tell at `offset` of source `file` (`text` is the document's).
std::optional<HoverText> HoverAt(const Analysis& analysis, std::string_view text, std::size_t offset,
                                 std::uint32_t file = 0);

}  // namespace velprep::lsp
