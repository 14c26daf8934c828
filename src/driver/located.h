// The lines that the command line prints on standard error after a run: the bytes of a
// scrambled file that the target loses, and the warnings and located diagnostics in the
// editors' form, each with its source line and a caret under the place. They are made
// here, without any file, so that every front end that shows a run as the command line
// does prints the same lines.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "checks/scramble_losses.h"
#include "checks/warning_check.h"
#include "checks/warnings.h"

namespace velprep {

// What the located lines show besides the warnings that are on.
struct LocatedForm {
  bool diagnostics = false;        // every diagnostic too (--warn)
  bool warningsAreErrors = false;  // warnings as "error: ... [-Werror=NAME]" (--warn=error)
  bool carets = true;              // the source line and a caret line under each (--caret=no: none)
  bool colour = false;             // terminal colours (--color)
};

// "FILE:LINE: error: TEXT", without a line end.
std::string ScrambleLossLine(std::string_view inputPath, const ScrambleLoss& loss, bool colour = false);

// The two lines shown under a located message, without their line ends: the input line,
// cut to a window of at most kCaretWindow bytes around the place (a cut end shown as
// "..."), and under it a caret at `column` with a tilde under each further character of
// the `length` bytes from there, within the window. Each behind a gutter of the line's
// number: "    7 | TEXT" and "      | ^~~~". Tabs of the line stand as tabs under it too,
// and a UTF-8 character takes one place, so the caret stands under its character.
inline constexpr std::size_t kCaretWindow = 160;
std::array<std::string, 2> CaretLines(std::string_view line, std::uint64_t lineNumber, std::size_t column,
                                      std::size_t length, bool colour = false);

// Hands `put` each line, without its line end, of the warnings of `check` that
// `warningOff` leaves on and, as `form` asks, of every diagnostic, ordered by their place
// (a warning before a diagnostic at the same place), as they are merged: nothing is
// copied, however many there are. A diagnostic of no line (the output size) names the
// file alone. Answers how many warnings it handed over.
std::size_t PutLocatedLines(const WarningCheck& check, const std::array<bool, kWarningKinds>& warningOff,
                            std::string_view inputPath, const std::function<void(const std::string&)>& put,
                            LocatedForm form = {true, false, true, false});

}  // namespace velprep
