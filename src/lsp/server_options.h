// The run's options for the server, given by the client as the strings a user types on
// the command line ("-N1000", "-I5", "-R", "-W", "--warn=no-unused-label"), read with the
// command line's own rules. Long options that concern files (--map) are taken and have no
// effect: the server writes no file.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "checks/warnings.h"

namespace velprep::lsp {

struct RunOptions {
  std::uint16_t options;
  std::int16_t startNumber;
  std::int16_t step;
  // Warnings left out with --warn=no-NAME; the server shows every other one.
  std::array<bool, kWarningKinds> warningOff{};
  bool operator==(const RunOptions&) const = default;
};

RunOptions DefaultRunOptions();

struct ParsedOptions {
  RunOptions run;
  std::vector<std::string> refused;  // strings the command line would not take, left out
};

// Reads the options from a JSON array of strings (or one string of options separated by
// blanks, as typed); anything else gives the defaults. Later options override earlier
// ones, as on the command line.
ParsedOptions ParseRunOptions(const nlohmann::json& options);

}  // namespace velprep::lsp
