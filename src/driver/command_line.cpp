// Command-line options.
#include "command_line.h"

#include <algorithm>

#include "char_class.h"
#include "document.h"

namespace velprep {
namespace {

// The digit run from the third character on; whatever follows it is ignored.
std::int16_t OptionNumber(const std::string& arg) {
  std::int32_t value = 0;
  for (std::size_t i = 2; i < arg.size() && IsDigit(arg[i]); ++i) {
    // Clamping at every digit keeps value at 32767 or below, so the next step reaches at most
    // 327679 and cannot overflow 32 bits. "-N99999" goes 9, 99, 999, 9999, then 99999 is cut to
    // 32767, which fits the narrowing cast.
    value = std::min(value * 10 + (arg[i] - '0'), std::int32_t{32767});
  }
  return static_cast<std::int16_t>(value);
}

bool ApplyOption(const std::string& arg, RunSettings& settings) {
  if (arg.size() < 2) return false;
  switch (ToUpper(arg[1])) {
    case 'R':
      if (arg.size() != 2) return false;
      settings.options &= static_cast<std::uint16_t>(~OptDropRem);
      return true;
    case 'W':
      if (arg.size() != 2) return false;
      settings.options &= static_cast<std::uint16_t>(~OptCompactSpace);
      return true;
    case 'E':
      if (arg.size() != 2) return false;
      settings.options |= OptScramble;
      return true;
    case 'N':
      // A digit is required because OptionNumber answers 0 for an empty run, which would make a
      // bare "-N" number from 0. "-N10X" still passes and gives 10.
      if (arg.size() < 3 || !IsDigit(arg[2])) return false;
      settings.options |= OptAutoNumber;
      settings.startNumber = OptionNumber(arg);
      return true;
    case 'I':
      if (arg.size() < 3 || !IsDigit(arg[2])) return false;
      // A step alone also turns numbering on; startNumber keeps what an earlier -N or the default
      // gave it.
      settings.options |= OptAutoNumber;
      settings.step = OptionNumber(arg);
      return true;
    default:
      return false;
  }
}

}  // namespace

std::optional<RunSettings> ParseCommandLine(const std::vector<std::string>& args) {
  if (args.size() < 2) return std::nullopt;
  RunSettings settings{args[0], args[1], kDefaultOptions, kDefaultStartNumber, kDefaultStep};
  for (std::size_t i = 2; i < args.size(); ++i) {
    // One refused option discards all the settings gathered so far.
    if (!ApplyOption(args[i], settings)) return std::nullopt;
  }
  return settings;
}

}  // namespace velprep
