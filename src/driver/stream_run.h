// The part of a run of velprep that touches no file: what the command line answers before
// any file is opened, and the two passes from an input stream to an output stream with
// every line the run prints after them (--stats, the bytes a scrambled file loses, the
// warnings and located diagnostics) and the exit status they make. The command line's run
// (run.cpp) puts files around it; the run in memory of the WebAssembly build (src/wasm)
// puts strings around it, so both print the same lines for the same program.
#pragma once

#include <cstddef>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "checks/scramble_losses.h"
#include "checks/warning_check.h"
#include "command_line.h"
#include "console_reporter.h"
#include "model/document.h"

namespace velprep {

// Answers the exit status when the command line ends the run before any file is opened:
// the usage text on `out` (after its reason on `err`), or the help for -h. Otherwise
// writes the command line's own warnings on `err` and answers nothing: the run goes on.
std::optional<int> AnswerCommandLine(const CommandLine& commandLine, std::ostream& out, std::ostream& err);

// "--map=MAP: the map would take the place of WHAT" (WHAT: "the input file", say).
std::string MapInPlaceOf(const std::string& mapPath, const std::string& what);

class StreamRun {
 public:
  // The console lines of the passes go to `out`. `keepEveryPlace`: the warning check
  // looks on and keeps every diagnostic and every warning that is on, whatever standard
  // error shows, for a front end that places them in the program.
  StreamRun(const RunSettings& settings, std::ostream& out, bool keepEveryPlace = false);
  StreamRun(const StreamRun&) = delete;
  StreamRun& operator=(const StreamRun&) = delete;

  // Runs the read pass and the write pass from `input` to `output`; answers false when
  // the input could not be read to its end (nothing is reported then), or an included
  // file could not be read (IncludedReadFault). `sources` answers the #include lines.
  bool Passes(std::istream& input, std::ostream& output, SourceProvider* sources = nullptr);

  // After Passes answered false: the line for standard error when an included file could
  // not be read, or an empty text when the input itself could not.
  std::string IncludedReadFault() const;
  // The directive errors as reported, each with its place.
  const std::vector<ConsoleReporter::DirectiveError>& DirectiveErrors() const {
    return consoleReporter_.DirectiveErrors();
  }
  // The directive errors, one line each in the form FILE:LINE:COLUMN: error: TEXT.
  std::vector<std::string> DirectiveErrorLines() const;

  // After the passes, `written` being the bytes of the output file: the --stats table on
  // `out`, then on `err` the bytes a scrambled file loses and the located lines. Answers
  // the exit status of the run: 1 for a diagnostic, a lost byte or, with --warn=error, a
  // warning written; 0 otherwise. `terminal`: `err` is a terminal that takes colour, what
  // --color=auto colours.
  int Report(std::uint64_t written, std::ostream& err, bool terminal = false);

  const VelBasicDocument& Document() const { return document_; }
  // The check of the run, when one looked on (warnings on, --warn, --stats or
  // `keepEveryPlace`).
  const WarningCheck* Check() const { return check_ ? &*check_ : nullptr; }
  // The bytes of a scrambled file that the target loses, found by Report.
  const std::vector<ScrambleLoss>& Losses() const { return losses_; }

 private:
  const RunSettings& settings_;
  std::ostream& out_;
  VelBasicDocument document_;
  ConsoleReporter consoleReporter_;
  std::optional<WarningCheck> check_;
  std::vector<ScrambleLoss> losses_;
};

}  // namespace velprep
