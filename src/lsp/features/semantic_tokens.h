// What each part of a program is, for an editor's colours: label definitions and
// references as the run found them (so a word is a label only where the program makes it
// one), the XX marker, and the keywords, strings, numbers and remarks of each line as
// velprep's reader cuts it. The places are input places, in text order, none overlapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "features/analysis.h"

namespace velprep::lsp {

// The kinds, in the order of their names in the server's legend.
enum class TokenType : std::uint8_t { kLabel, kKeyword, kRemark, kString, kNumber, kMarker };
inline constexpr std::string_view kTokenTypeNames[] = {"label", "keyword", "comment", "string", "number", "macro"};
// The one modifier: a label's definition.
inline constexpr std::string_view kTokenModifierNames[] = {"declaration"};

struct ColouredSpan {
  SourceSpan at;
  TokenType type;
  bool declaration = false;
};

// The most spans coloured in one document: those of its first lines, as many as hold
// this many. A program of many megabytes has millions of parts, whose answer would keep
// the server busy for seconds and the client longer; a program of 600 statements has a
// few thousand.
inline constexpr std::size_t kMaxColouredSpans = 100000;

// The coloured spans of source `file` of the run over `text`, at most `limit` of them.
// Give it the analysis with the places past the limits, so that labels the run did not
// read are labels too.
std::vector<ColouredSpan> ColouredSpans(const Analysis& analysis, std::string_view text, std::uint32_t file,
                                        std::size_t limit = kMaxColouredSpans);

}  // namespace velprep::lsp
