// Line assembly: a statement becomes its number, a blank, its text, carriage return and
// line feed, then each diagnostic on a line of its own ended by a line feed alone. A line
// of more than 160 characters (number, blank and text) is reported and kept whole.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "line.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using testing::ConsoleRecorder;

constexpr std::uint64_t kInputLine = 42;
const std::string kTooLong = "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 42";
const std::string kNotFound = "**Error**  Label Not Found!  Input File Line # 42";
const std::string kNoLabel = "**Error**  No Label!  Input File Line # 42";
const std::string kTooMany = "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # 42";

struct Case {
  std::string_view name;
  std::int16_t number;
  std::string text;
  std::vector<VelBasicLine::ErrorTypes> raisedBefore;  // diagnostics the line already carries
  std::string want;                                    // the whole block
  bool wantTooLong;                                    // assembly itself reports the length
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// `head` followed by `n` copies of `c`.
std::string Text(std::string_view head, char c, std::size_t n) {
  std::string text(head);
  text.append(n, c);
  return text;
}

std::string Block(std::string_view statement, const std::vector<std::string>& diagnostics) {
  std::string block(statement);
  block.append("\r\n");
  for (const std::string& d : diagnostics) block.append(d).append("\n");
  return block;
}

const Case kCases[] = {
    // The plain form.
    {"number, blank, text, CR LF", 100, "PRINT X", {}, "100 PRINT X\r\n", false},
    {"empty text keeps the blank", 100, "", {}, "100 \r\n", false},
    {"trailing blanks kept", 20, "PRINT X   ", {}, "20 PRINT X   \r\n", false},
    {"tabs and quotes as they stand", 7, "PRINT\t\"A  B\"", {}, "7 PRINT\t\"A  B\"\r\n", false},
    {"number zero", 0, "", {}, "0 \r\n", false},
    {"negative number", -1, "END", {}, "-1 END\r\n", false},
    {"largest number", 30000, "END", {}, "30000 END\r\n", false},
    // The length limit: 160 accepted, 161 reported; the number with its sign counts.
    {"10000 and 154 chars is 160", 10000, Repeat('A', 154), {}, Block(Text("10000 ", 'A', 154), {}), false},
    {"10000 and 155 chars is 161", 10000, Repeat('A', 155), {}, Block(Text("10000 ", 'A', 155), {kTooLong}), true},
    {"100 and 156 chars is 160", 100, Repeat('B', 156), {}, Block(Text("100 ", 'B', 156), {}), false},
    {"100 and 157 chars is 161", 100, Repeat('B', 157), {}, Block(Text("100 ", 'B', 157), {kTooLong}), true},
    {"-1 and 157 chars is 160", -1, Repeat('C', 157), {}, Block(Text("-1 ", 'C', 157), {}), false},
    {"-1 and 158 chars is 161", -1, Repeat('C', 158), {}, Block(Text("-1 ", 'C', 158), {kTooLong}), true},
    {"far too long is written whole", 5, Repeat('D', 1000), {}, Block(Text("5 ", 'D', 1000), {kTooLong}), true},
    // Diagnostics raised before assembly follow the statement; the length one comes last.
    {"one earlier diagnostic", 130, "GOTO NOWHERE", {VelBasicLine::LabelNotFound},
     Block("130 GOTO NOWHERE", {kNotFound}), false},
    {"label not found, then too long", 10000, Text("GOTO ", 'N', 150), {VelBasicLine::LabelNotFound},
     Block(Text("10000 GOTO ", 'N', 150), {kNotFound, kTooLong}), true},
    {"several earlier diagnostics", 6100, "ON K GOTO A,XX", {VelBasicLine::MaxOutputLines,
     VelBasicLine::LabelNotFound, VelBasicLine::NoLabel}, Block("6100 ON K GOTO A,XX", {kTooMany, kNotFound, kNoLabel}),
     false},
};

TEST(AssembledLine, Table) {
  for (const Case& c : kCases) {
    VelBasicLine line(c.number, c.text, kInputLine);
    for (VelBasicLine::ErrorTypes type : c.raisedBefore) {
      ConsoleRecorder earlier;  // echoed when raised, not part of what assembly prints
      line.SetError(type, earlier);
    }
    ConsoleRecorder console;
    line.AssembledLine(console);
    EXPECT_EQ(c.want, line.str()) << c.name;
    EXPECT_EQ(c.wantTooLong ? kTooLong + "\n" : "", console.Text()) << c.name;
    EXPECT_EQ(c.raisedBefore.size() + (c.wantTooLong ? 1 : 0), line.errors.size()) << c.name;
    if (c.wantTooLong) {
      EXPECT_EQ(kTooLong, line.errors.back()) << c.name;
    }
    EXPECT_EQ(c.number, line.number) << c.name;
  }
}

TEST(AssembledLine, SmallStatementIsThirteenBytes) {
  VelBasicLine line(100, "PRINT X", 1);
  Reporter silent;
  line.AssembledLine(silent);
  EXPECT_EQ(13u, line.size());
  EXPECT_EQ('\r', line[11]);
  EXPECT_EQ('\n', line[12]);
}

}  // namespace
}  // namespace velprep
