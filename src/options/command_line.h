// Turns the command line "velprep infile outfile <options>" into the settings of a run, or
// the reason the usage text is shown. --help and --version are the frame's (program.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "checks/warnings.h"

namespace velprep {

// What the long options ask of a run besides the conversion. Left as they are, the
// console, the output file and the exit status are what the classic command line gives.
struct RunExtras {
  bool warn = false;  // --warn: every warning on, and the located diagnostics on standard error
  // The warnings left out: those off by default, changed by --warn, --warn=NAME,
  // --warn=no-NAME and --warn=none in the order given.
  std::array<bool, kWarningKinds> warningOff = WarningsOffByDefault();
  bool warningsAreErrors = false;  // --warn=error: a warning that is on is an error, exit status 1
  // --warn=unused-label given (and not turned off after): unused labels of included files
  // are reported too, not only those of the input.
  bool unusedLabelsEverywhere = false;
  std::string mapPath;    // --map=FILE; empty: no map
  bool stats = false;     // --stats: the budget table after the total
  bool quiet = false;     // --quiet: no progress lines on standard output
  std::string sarifPath;  // --sarif=FILE; empty: no SARIF log
  std::string depsPath;   // --deps=FILE: the make dependency line; empty: none
  bool carets = true;     // --caret=no: no source line and caret under the located lines
  // --color: whether the located lines on standard error are coloured; kAuto only when
  // standard error is a terminal and NO_COLOR is not set.
  enum class Colour : std::uint8_t { kAuto, kAlways, kNever };
  Colour colour = Colour::kAuto;
  // --directives, or any --define or --include-dir: directive lines are read.
  bool directives = false;
  // --define=NAME[=TEXT], in the order given.
  std::vector<std::pair<std::string, std::string>> defines;
  // --include-dir=DIR, in the order given.
  std::vector<std::string> includeDirs;
  friend bool operator==(const RunExtras&, const RunExtras&) = default;
};

struct RunSettings {
  std::string inputPath;
  std::string outputPath;
  std::uint16_t options;
  std::int16_t startNumber;
  std::int16_t step;
  RunExtras extras{};
};

// What a command line asks for.
enum class Request {
  kRun,    // run with the settings
  kUsage,  // show the usage text (a command line that is not valid), exit 2
  kHelp,   // show the help, as --help does (-h alone), exit 0
};

struct CommandLine {
  Request request = Request::kUsage;
  RunSettings settings{};  // complete when the request is kRun
  // For kUsage: what was wrong, as one line for people (without the program name and
  // line end); empty when the usage text says it all (no arguments at all).
  std::string problem;
  // For kRun: what the options ask that is likely not meant (a number with letters
  // behind its digits, a step of 0), each one line for people, without the program name.
  std::vector<std::string> warnings;
};

// Reads `args` (the program name excluded). The first two arguments are the file names,
// every later one an option, examined left to right: the short options, whose first
// character is not looked at and whose letter counts in either case (the numbers of -N
// and -I saturate at 32767), and the long options `--name` and `--name=value`. The first
// invalid option ends the reading with its problem: an option close to a long option
// names it, and options written in front of the file names say where they go. "-h" alone
// asks for the help.
CommandLine ReadCommandLine(const std::vector<std::string>& args);

// The long options and what each does, for --help.
std::string LongOptionsHelp();

// The text of velprep --help: the usage text, a blank line and the long options.
std::string VelprepHelp();

// The settings of a valid command line that asks for a run, or nothing.
std::optional<RunSettings> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace velprep
