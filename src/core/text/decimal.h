// Decimal numbers as every velprep program reads and writes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/char_class.h"

namespace velprep {

// The value of the run of digits at the front of `text` (0 when there is none), held at
// `ceiling` when it is larger: however long the run, the value never wraps.
template <typename Number>
constexpr Number LeadingDecimal(std::string_view text, Number ceiling) {
  Number value = 0;
  for (std::size_t i = 0; i < text.size() && IsDigit(text[i]); ++i) {
    const Number digit = static_cast<Number>(text[i] - '0');
    value = value > (ceiling - digit) / 10 ? ceiling : static_cast<Number>(value * 10 + digit);
  }
  return value;
}

// How many characters the decimal form of `value` takes, its sign included.
constexpr std::size_t DecimalWidth(std::int64_t value) {
  std::size_t width = value < 0 ? 2 : 1;
  for (std::uint64_t rest = value < 0 ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
       rest >= 10; rest /= 10) {
    ++width;
  }
  return width;
}

}  // namespace velprep
