// The parts of a source line an editor tells apart, each shown as its kind and its text.
#include "checks/line_parts.h"

#include <gtest/gtest.h>

#include <string>

namespace velprep {
namespace {

// Each part as "kind:text", blank-separated; a flagged part ends with "!".
std::string Parts(std::string_view line) {
  std::string shown;
  for (const LinePart& p : LineParts(line)) {
    static constexpr const char* kNames[] = {"label", "key", "str", "num", "rem", "colon"};
    if (!shown.empty()) shown += ' ';
    shown += std::string(kNames[static_cast<int>(p.kind)]) + ":" + std::string(line.substr(p.begin, p.end - p.begin)) +
             (p.flag ? "!" : "");
  }
  return shown;
}

TEST(LineParts, TellsTheReadersPartsApart) {
  struct Case {
    std::string_view line;
    std::string_view want;
  };
  // clang-format off
  constexpr Case kCases[] = {
      // Labels: a name with its colon, a number, and none.
      {"START: PRINT \"HI\"", "label:START key:PRINT str:\"HI\""},
      {"  100 GOTO LOOP", "label:100 key:GOTO"},
      {"X = 1", "num:1"},
      {"LOOP:", "label:LOOP"},
      // Keywords in any case, with the $ of a string function; names are no part.
      {"print left$(a$, 2): goto done", "key:print key:left$ num:2 colon:: key:goto"},
      {"FOR I = 1 TO 10.5: NEXT I", "key:FOR num:1 key:TO num:10.5 colon:: key:NEXT"},
      {"A1 = .5 + X2", "num:.5"},
      // Two words for GOTO and GOSUB are one part; GO alone is none.
      {"ON K GO TO A, B", "key:ON key:GO TO!"},
      {"GO   SUB S: GO", "key:GO   SUB! colon::"},
      // Quoted text hides keywords and colons, to its closing quote or the line's end.
      {"PRINT \"GOTO: REM\": PRINT \"open", "key:PRINT str:\"GOTO: REM\" colon:: key:PRINT str:\"open"},
      // The remark runs to the end; REMARK is no remark, and a colon in a remark ends nothing.
      {"A: PRINT 1 : REM done: here", "label:A key:PRINT num:1 colon:: rem:REM done: here"},
      {"REMARK = 1", "num:1"},
      {"REM", "rem:REM"},
      // A colon behind an IF belongs to its THEN.
      {"PRINT 1: IF A THEN PRINT 2: GOTO B", "key:PRINT num:1 colon:: key:IF key:THEN key:PRINT num:2 colon::! key:GOTO"},
      {"", ""},
  };
  // clang-format on
  for (const Case& c : kCases) EXPECT_EQ(Parts(c.line), c.want) << c.line;
}

}  // namespace
}  // namespace velprep
