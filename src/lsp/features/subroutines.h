// The program's subroutines: the labels that a GOSUB names, each from its line to the
// RETURN that ends it; which part of the program makes each call; and the folds of the
// text. A unit and a fold stand in one source of the run (the document, or a file it
// takes in); their places are byte offsets in that source's text, as in navigation.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

// A part of the program that calls and is called: a label (a subroutine, or the part of
// its source that a label heads up to the next one), or the statements of a source in
// front of its first label (no definition).
struct CallUnit {
  std::uint32_t file = 0;                 // the source it stands in
  std::optional<std::size_t> definition;  // index into Analysis::definitions
  std::string name;                       // the label; empty for the statements in front of it
  std::int16_t number = 0;                // the statement number the label names
  TextSpan name_span;                     // the label itself; empty for the statements in front
  TextSpan whole;                         // from the start of its line to the end of its last
};

// The unit of a label definition (a duplicate stands for the definition in force), or
// none for a definition that names nothing.
std::optional<CallUnit> UnitOfLabel(const Analysis& analysis, std::string_view text, std::size_t definition);
// The statements of source `file` in front of its first label.
CallUnit UnitInFront(const Analysis& analysis, std::string_view text, std::uint32_t file);

// Calls between two units: the other one, and where the label after each GOSUB stands.
struct Calls {
  CallUnit other;
  std::vector<SourceSpan> at;
};

// The units whose GOSUBs name the label, in the order of their first call.
std::vector<Calls> IncomingCalls(const Analysis& analysis, std::string_view text, std::size_t definition);
// The labels that the GOSUBs of a unit name (the one of `definition`, or with none the
// statements of source `file` in front of its first label), in the order of their first
// call. A GOSUB of a label that is not defined calls nothing.
std::vector<Calls> OutgoingCalls(const Analysis& analysis, std::string_view text, std::uint32_t file,
                                 std::optional<std::size_t> definition);

// A fold of the text, from the start of its first input line to the end of its last.
struct Fold {
  TextSpan span;
};
// Every subroutine of source `file` from its label to the RETURN that ends it (the
// blocks of #ifdef and #ifndef are navigation's ConditionalBlocks).
std::vector<Fold> Folds(const Analysis& analysis, std::string_view text, std::uint32_t file);

}  // namespace velprep::lsp
