// The RETURN that ends a subroutine, found in one statement's text.
#include "checks/subroutines.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace velprep {
namespace {

TEST(SubroutineReturnAt, FindsTheReturnThatEndsASubroutine) {
  constexpr std::size_t kNone = std::string_view::npos;
  struct Case {
    const char* text;
    std::size_t want;
  };
  // clang-format off
  const Case cases[] = {
      // A statement of its own, in any letter case, behind blanks and colons.
      {"RETURN", 0},
      {"return", 0},
      {"  RETURN  ", 2},
      {"A = 1 : RETURN", 8},
      {"PRINT X:RETURN:REM never reached", 8},
      {"RETURN 100", 0},
      {"\tReturn:", 1},
      // Behind IF it runs only when the condition holds, wherever it stands on the line.
      {"IF X THEN RETURN", kNone},
      {"IF X > 1 THEN PRINT 1 : RETURN", kNone},
      {"A = 1 : IF A THEN A = 2 : RETURN", kNone},
      // A RETURN in front of the IF still ends the statement line's subroutine.
      {"RETURN : IF X THEN PRINT", 0},
      // No keyword: a variable, a string, a remark, another statement.
      {"RETURNS = 1", kNone},
      {"RETURN1 = 1", kNone},
      {"RETURN_ = 1", kNone},
      {"PRINT \"RETURN\"", kNone},
      {"PRINT \"A:RETURN\"", kNone},
      {"PRINT \"A\":RETURN", 10},
      {"REM RETURN", kNone},
      {"PRINT 1 : REM : RETURN", kNone},
      {"PRINT RETURN", kNone},
      {"GOSUB 100", kNone},
      {"", kNone},
      {":::", kNone},
      // A word that only begins like IF or REM hides nothing.
      {"IFFY = 1 : RETURN", 11},
      {"REMAINDER = 1 : RETURN", 16},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(SubroutineReturnAt(c.text), c.want) << c.text;
}

}  // namespace
}  // namespace velprep
