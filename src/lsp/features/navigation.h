// The requests that move about a program by its labels: where a label is defined, every
// place that names it, renaming it, and the outline of the program by its labels. Places
// are byte offsets in the document's text; the client's positions are made of them at
// the protocol's edge.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"

namespace velprep::lsp {

// Bytes [begin, end) of a document's text.
struct TextSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool operator==(const TextSpan&) const = default;
};

// The bytes that an input place covers, in the text of the place's file (`text` is the
// document's; an included file's text is the analysis's).
TextSpan SpanOf(const Analysis& analysis, std::string_view text, const SourceSpan& place);

// The label definition or reference at a place, as the definition it names (or, for a
// reference that names none, the reference itself).
struct LabelAt {
  std::optional<std::size_t> definition;  // index into Analysis::definitions
  std::optional<std::size_t> reference;   // index into Analysis::references
  SourceSpan at;                          // of what the place is on
  std::string text;
};

// The label whose characters hold `offset` of source `file`, or end right in front of it.
std::optional<LabelAt> FindLabelAt(const Analysis& analysis, std::string_view text, std::size_t offset,
                                   std::uint32_t file = 0);

// Every place of one label: its definitions (when asked for) and its references, in that
// order, each reference of the text whether or not the run got as far as its statement.
std::vector<SourceSpan> SitesOf(const Analysis& analysis, const LabelAt& label, bool withDefinitions);

// Why `label` may not be renamed at all (a line number written in the source), or none.
std::optional<std::string> RenameRefusal(const LabelAt& label);
// Why `label` may not become `newName`, or none: a name velprep would not read as that
// label everywhere, or the name of another label.
std::optional<std::string> NewNameRefusal(const Analysis& analysis, const LabelAt& label, std::string_view newName);

// A label in the outline: it heads the part of the program up to the next label.
struct LabelSymbol {
  std::string name;
  std::int16_t number;  // the statement number it names
  TextSpan name_span;   // the label itself
  TextSpan whole;       // its part of the program, from the start of its line
};
// The labels defined in source `file`, in its order.
std::vector<LabelSymbol> LabelSymbols(const Analysis& analysis, std::string_view text, std::uint32_t file = 0);

// The lines of each #ifdef or #ifndef of source `file` through its #endif: from the start
// of the first line to the start of the last, in the text of that file.
std::vector<TextSpan> ConditionalBlocks(const Analysis& analysis, std::string_view text, std::uint32_t file = 0);

}  // namespace velprep::lsp
