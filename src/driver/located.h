// The lines that the command line prints on standard error after a run: the bytes of a
// scrambled file that the target loses, and the warnings and located diagnostics in the
// editors' form. They are made here, without any file, so that every front end that
// shows a run as the command line does prints the same lines.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "checks/scramble_losses.h"
#include "checks/warning_check.h"
#include "checks/warnings.h"

namespace velprep {

// "FILE:LINE: error: TEXT", without a line end.
std::string ScrambleLossLine(std::string_view inputPath, const ScrambleLoss& loss);

// What the located lines show besides the warnings that are on.
struct LocatedForm {
  bool diagnostics = false;        // every diagnostic too (--warn)
  bool warningsAreErrors = false;  // warnings as "error: ... [-Werror=NAME]" (--warn=error)
};

// Hands `put` each line, without its line end, of the warnings that `warningOff` leaves on
// and, as `form` asks, of every diagnostic, ordered by their place (a warning before a
// diagnostic at the same place). A diagnostic of no line (the output size) names the file
// alone. Answers how many warnings it handed over.
std::size_t PutLocatedLines(const std::vector<Warning>& warnings, const std::vector<LocatedDiagnostic>& diagnostics,
                            const std::array<bool, kWarningKinds>& warningOff, std::string_view inputPath,
                            const std::function<void(const std::string&)>& put, LocatedForm form = {true, false});

// The same for the findings of `check`, handed over as they are merged: nothing is copied,
// however many there are.
std::size_t PutLocatedLines(const WarningCheck& check, const std::array<bool, kWarningKinds>& warningOff,
                            std::string_view inputPath, const std::function<void(const std::string&)>& put,
                            LocatedForm form = {true, false});

}  // namespace velprep
