// Turns the options of "velprep infile outfile <options>" into the settings of a run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace velprep {

struct RunSettings {
  std::string inputPath;
  std::string outputPath;
  std::uint16_t options;
  std::int16_t startNumber;
  std::int16_t step;
};

// Answers the settings, or nothing when fewer than two file names are given or an
// option is invalid (the caller then shows the usage text). `args` excludes the program
// name. Options are examined left to right; the first character of each is not looked
// at, its letter counts in either case, and the numbers of -N and -I saturate at 32767.
std::optional<RunSettings> ParseCommandLine(const std::vector<std::string>& args);

}  // namespace velprep
