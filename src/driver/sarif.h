// The log of --sarif=FILE: every diagnostic and warning of a run as one SARIF 2.1.0 log,
// the form that code-scanning views and CI systems read. It is made here, without any
// file, from the places the warning check keeps; the run writes it like the output.
#pragma once

#include <array>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "checks/scramble_losses.h"
#include "checks/warning_check.h"
#include "checks/warnings.h"

namespace velprep {

struct SarifRun {
  std::string_view inputPath;  // as the command line names it
  // The folder a relative input path is taken from, absolute; empty when unknown. The log
  // names it as the base of the input's address.
  std::string_view folder;
  const WarningCheck* check = nullptr;  // kept the diagnostics; null: no finding at all
  std::array<bool, kWarningKinds> warningOff{};
  bool warningsAreErrors = false;                // --warn=error: the warnings that are on are errors
  std::vector<ScrambleLoss> losses;              // the bytes of a scrambled file the target loses
  std::vector<std::string> commandLineWarnings;  // the warnings on the options
  // The directive lines that could not be followed (a file not found, a cycle, #error, an
  // #endif without its #ifdef, ...), in the order reported: each from the `#` of its line
  // to the end of the directive's text.
  struct DirectiveError {
    std::uint32_t file;
    std::uint64_t line;
    std::size_t column;
    std::size_t length;  // the directive's bytes from `column` on
    std::string message;
  };
  std::vector<DirectiveError> directiveErrors;
};

// Writes the log: the tool with a rule for each warning and diagnostic, the input as the
// one artifact, a result for each directive error, each warning that is on, each diagnostic
// and each loss, with
// its rule, level, message and place (line, and column where it has one, in characters of the
// input line), and for a target that the XX marker would replace the fix that inserts it.
// The warnings on the options are notifications of the invocation.
void WriteSarifLog(const SarifRun& run, std::ostream& out);

// The address of a file in a log: a relative path percent-encoded as a relative
// reference, an absolute one as a file: URI.
std::string FileUri(std::string_view path);

}  // namespace velprep
