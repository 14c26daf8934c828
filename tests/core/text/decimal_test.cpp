// Decimal numbers: a digit run read up to a ceiling without wrapping, and the width of a
// number's decimal form.
#include "text/decimal.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string_view>

namespace velprep {
namespace {

TEST(Decimal, LeadingDecimalStopsAtTheFirstOtherByteAndHoldsAtTheCeiling) {
  struct Case {
    std::string_view text;
    std::int64_t ceiling;
    std::int64_t want;
  };
  const Case kCases[] = {
      {"", 100, 0},
      {"x12", 100, 0},
      {"12x3", 100, 12},
      {"0012", 100, 12},
      {"32766", 32767, 32766},
      {"32767", 32767, 32767},
      {"32768", 32767, 32767},
      {"32770", 32767, 32767},
      {"327671", 32767, 32767},
      {"99999999999999999999999999", 1'000'000'000, 1'000'000'000},
      {"65535", 65536, 65535},
      {"65537", 65536, 65536},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, LeadingDecimal(c.text, c.ceiling)) << c.text << " up to " << c.ceiling;
  }
  // At the top of an unsigned type the run saturates instead of wrapping.
  constexpr std::size_t kTop = std::numeric_limits<std::size_t>::max();
  EXPECT_EQ(kTop, LeadingDecimal(std::string_view("99999999999999999999999"), kTop));
  EXPECT_EQ(std::size_t{18446744073709551615u}, LeadingDecimal(std::string_view("18446744073709551615"), kTop));
  EXPECT_EQ(std::int16_t{32767}, LeadingDecimal<std::int16_t>("70000", 32767));
}

TEST(Decimal, DecimalWidthCountsTheSign) {
  struct Case {
    std::int64_t value;
    std::size_t want;
  };
  const Case kCases[] = {
      {0, 1},
      {9, 1},
      {10, 2},
      {-1, 2},
      {-10, 3},
      {30000, 5},
      {32767, 5},
      {-32768, 6},
      {std::numeric_limits<std::int64_t>::max(), 19},
      {std::numeric_limits<std::int64_t>::min(), 20},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, DecimalWidth(c.value)) << c.value;
}

}  // namespace
}  // namespace velprep
