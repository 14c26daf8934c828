// The run's options for the server, given by the client as the strings a user types on
// the command line ("-N1000", "-I5", "-R", "-W", "--warn=no-unused-label"), read with the
// command line's own rules. Options that concern what the command line writes (--map,
// --deps, --sarif, --stats, --quiet, --warn=error) are taken by the parser and have no
// effect here: the server writes no file and has no exit status; they are named so that
// the client can be told.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "checks/warnings.h"

namespace velprep::lsp {

struct RunOptions {
  std::uint16_t options;
  std::int16_t startNumber;
  std::int16_t step;
  // Warnings left out with --warn=no-NAME; the server shows every other one.
  std::array<bool, kWarningKinds> warningOff{};
  // --directives (or any --define or --include-dir): directive lines are read; the names
  // of --define, and the folders of --include-dir, each in the order given.
  bool directives = false;
  std::vector<std::pair<std::string, std::string>> defines = {};
  std::vector<std::string> includeDirs = {};
  // --warn=unused-label given: the unused labels of included files are shown too.
  bool unusedLabelsEverywhere = false;
  bool operator==(const RunOptions&) const = default;
};

RunOptions DefaultRunOptions();

struct ParsedOptions {
  RunOptions run;
  std::vector<std::string> refused;  // strings the command line would not take, left out
  std::vector<std::string> leftOut;  // taken by the command line, without effect in the server
};

// Reads the options from the strings given, each one option as on the command line.
// Later options override earlier ones, as on the command line.
ParsedOptions ParseRunOptions(const std::vector<std::string>& options);

// The options of one string typed as on a command line, separated by blanks and tabs.
std::vector<std::string> SplitOptions(const std::string& typed);

}  // namespace velprep::lsp
