// Input a user may well feed velprep by mistake or on purpose, run through the real
// binary: odd line ends, stray bytes, broken quotes, huge lines and files, the limits.
// Each case gives the exact console text, output bytes and exit status.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "rules.h"
#include "scramble/scrambler.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using namespace std::string_literals;
using testing::ReadFileBytes;
using testing::RunVelprepBinary;
using testing::TempDir;
using testing::WriteFileBytes;

// The console of a run that gets through both passes.
std::string Console(std::initializer_list<std::string_view> reading, std::initializer_list<std::string_view> writing,
                    int total) {
  std::string text = "Reading File...\n";
  for (std::string_view line : reading) text.append(line).push_back('\n');
  text.append("Writing Output File...\n");
  for (std::string_view line : writing) text.append(line).push_back('\n');
  text.append("Total Errors:  ").append(std::to_string(total)).push_back('\n');
  return text;
}

std::string LabelNotFound(int line) { return "**Error**  Label Not Found!  Input File Line # " + std::to_string(line); }
std::string NoLabel(int line) { return "**Error**  No Label!  Input File Line # " + std::to_string(line); }
std::string MaxLineNumber(int line) {
  return "**Error**  Maximum Line #(30000) Reached!  Input File Line # " + std::to_string(line);
}
std::string MaxCharsPerLine(int line) {
  return "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # " + std::to_string(line);
}
std::string MaxOutputLines(int line) {
  return "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # " + std::to_string(line);
}
std::string Duplicate(int line) {
  return "**Error**  Duplicate Label Found!  Input File Line # " + std::to_string(line);
}
const std::string kSizeMessage(rules::kSizeMessage);

struct Result {
  int status;
  std::string console;
  std::string output;
};

// Writes `input` to in.bas in a fresh folder and runs "velprep in.bas out.bas <options>".
Result RunOn(const std::string& input, const std::vector<std::string>& options = {}) {
  TempDir dir;
  WriteFileBytes(dir.File("in.bas"), input);
  std::vector<std::string> args{"in.bas", "out.bas"};
  args.insert(args.end(), options.begin(), options.end());
  const testing::BinaryRun run = RunVelprepBinary(args, dir.path());
  return {run.exitStatus, run.console, ReadFileBytes(dir.File("out.bas"))};
}

// Tells where two long texts first differ, so that a failure stays readable.
std::string FirstDifference(const std::string& want, const std::string& got) {
  if (want == got) return "";
  std::size_t i = 0;
  while (i < want.size() && i < got.size() && want[i] == got[i]) ++i;
  return "sizes " + std::to_string(want.size()) + " and " + std::to_string(got.size()) + ", first difference at " +
         std::to_string(i);
}

struct Case {
  const char* name;
  std::string input;
  std::vector<std::string> options;
  std::string wantConsole;
  std::string wantOutput;
  int wantStatus;
};

// clang-format off
const Case kCases[] = {
    // Nothing to read.
    {"empty file", "", {}, Console({}, {}, 0), "", 0},
    {"one control-Z", "\x1a", {}, Console({}, {}, 0), "", 0},
    {"control-Z hides the rest", "A: PRINT 1\x1aGOTO A\nGOTO NOWHERE\n", {}, Console({}, {}, 0), "100 PRINT 1\r\n", 0},

    // Carriage returns are dropped wherever they stand: without line feeds the file is
    // one line, and the GOTO stands inside it.
    {"carriage returns only", "A: PRINT 1\rGOTO A\r", {}, Console({}, {}, 0), "100 PRINT 1GOTO 100\r\n", 0},
    {"carriage return line ends", "A: PRINT 1\r\nGOTO A\r\n", {}, Console({}, {}, 0),
     "100 PRINT 1\r\n110 GOTO 100\r\n", 0},

    // NUL bytes and bytes 128 to 255 belong to no class: they end a name, they are no
    // white space, and they pass into the output as they stand.
    {"stray bytes",
     "AB:\xe9\x00\n"s
     "GOTO AB\xe9\n"
     "L\xe9: PRINT \"\x00\xff\x80\"\n"s
     "GOSUB L\xe9\n"
     "\x00X: Y\n"s,
     {},
     Console({}, {LabelNotFound(4)}, 1),
     "100 \xe9\x00\r\n"s
     "110 GOTO 100\xe9\r\n"
     "120 L\xe9: PRINT \"\x00\xff\x80\"\r\n"s
     "130 GOSUB L\xe9\r\n" +
         LabelNotFound(4) +
         "\n"
         "140 \x00X: Y\r\n"s,
     1},

    // An unmatched double quote runs to the end of the line: its blanks and tabs stay,
    // blanks at the very end go, and a REM inside it is no REM.
    {"unmatched double quote",
     "PRINT \"A  B   \n"
     "PRINT \"X REM Y\tGOTO L  \n"
     "L: X\n",
     {},
     Console({}, {}, 0),
     "100 PRINT \"A  B\r\n"
     "110 PRINT \"X REM Y\tGOTO 120\r\n"
     "120 X\r\n",
     0},

    // A label written twice in different letter case: the first one stays in force.
    {"label twice in different case", "Loop: A\nLOOP: B\nGOTO loop\n", {}, Console({Duplicate(2)}, {}, 0),
     "100 A\r\n110 B\r\n120 GOTO 100\r\n", 1},

    // Runs of X: the first two form the marker, the character behind them is passed over.
    {"runs of X",
     "L: X\nXXX L\nXXXX L\nXXXXX L\n",
     {},
     Console({}, {LabelNotFound(3), LabelNotFound(4)}, 2),
     "100 X\r\n"
     "110 X 100\r\n"
     "120 XX L\r\n" +
         LabelNotFound(3) +
         "\n"
         "130 X 100\r\n" +
         LabelNotFound(4) + "\n",
     1},

    // A reference with nothing behind it at the end of the file.
    {"GOTO ends the file", "PRINT\nGOTO", {}, Console({}, {NoLabel(2)}, 1),
     "100 PRINT\r\n110 GOTO\r\n" + NoLabel(2) + "\n", 1},
    {"GOTO and white space end the file, -W", "PRINT\nGOTO\t ", {"-W"}, Console({}, {NoLabel(2)}, 1),
     "100 PRINT\r\n110 GOTO\t \r\n" + NoLabel(2) + "\n", 1},
    {"marker ends the file", "PRINT XX", {}, Console({}, {NoLabel(1)}, 1), "100 PRINT \r\n" + NoLabel(1) + "\n", 1},

    // Written numbers at and above the limit: above 32767 they count as 32767, so they
    // are reported and never wrap round to a small or negative number.
    {"30000 is accepted, 30001 stops reading", "30000 PRINT A\n30001 PRINT B\n30 PRINT C\n", {},
     Console({MaxLineNumber(2)}, {}, 0), "30000 PRINT A\r\n", 1},
    {"32767", "10 A\n32767 PRINT A\n", {}, Console({MaxLineNumber(2)}, {}, 0), "10 A\r\n", 1},
    {"32768", "10 A\n32768 PRINT A\n", {}, Console({MaxLineNumber(2)}, {}, 0), "10 A\r\n", 1},
    {"70000", "10 A\n70000 PRINT A\n", {}, Console({MaxLineNumber(2)}, {}, 0), "10 A\r\n", 1},
    {"99999999999", "10 A\n99999999999 PRINT A\n", {}, Console({MaxLineNumber(2)}, {}, 0), "10 A\r\n", 1},
    {"waiting statements pass 30000", "29999 A\nB\nC\nD\n", {}, Console({MaxLineNumber(3)}, {}, 1),
     "29999 A\r\n30000 B\r\n30001 C\r\n" + MaxLineNumber(3) + "\n-1 D\r\n", 1},
    {"automatic numbers pass 30000", "A\nB\nC\n", {"-N29990"}, Console({MaxLineNumber(3)}, {}, 0),
     "29990 A\r\n30000 B\r\n", 1},
    {"automatic sum passes 32767", "A\nB\n", {"-I32767"}, Console({MaxLineNumber(2)}, {}, 0), "100 A\r\n", 1},
    {"start number 99999999999", "A\n", {"-N99999999999"}, Console({MaxLineNumber(1)}, {}, 0), "", 1},
};
// clang-format on

TEST(BadInput, Table) {
  for (const Case& c : kCases) {
    const Result got = RunOn(c.input, c.options);
    EXPECT_EQ(c.wantConsole, got.console) << "case: " << c.name;
    EXPECT_EQ(c.wantOutput, got.output) << "case: " << c.name;
    EXPECT_EQ(c.wantStatus, got.status) << "case: " << c.name;
  }
}

// A byte 0xFF ends what its line contributes to a scrambled file; the next line follows
// directly. Undoing the file gives the bytes in front of it.
TEST(BadInput, ByteFFInScrambledOutput) {
  const Result got = RunOn("PRINT \"\xffHIDDEN\" GOTO NOWHERE\nPRINT 2\n", {"-E"});
  EXPECT_EQ(Console({}, {LabelNotFound(1)}, 1), got.console);
  EXPECT_EQ(1, got.status);
  // 11 + 13 text bytes: a short file, closed at 1024 bytes.
  ASSERT_EQ(1024u, got.output.size());
  const UnscrambleResult undone = UnscrambleFile(got.output);
  EXPECT_TRUE(undone.sawEndMarker);
  EXPECT_EQ("100 PRINT \"110 PRINT 2\r\n", undone.plain);
}

// One line of ten million characters without a line feed: written whole, reported as too
// long, and the file as too large. The reference at its end is still replaced.
TEST(BadInput, TenMegabyteLineWithoutLineFeed) {
  const std::string body(10 * 1024 * 1024, 'A');
  const Result got = RunOn("L: " + body + " GOTO L");
  const std::string want = "100 " + body + " GOTO 100\r\n" + MaxCharsPerLine(1) + "\n";
  EXPECT_EQ("", FirstDifference(want, got.output));
  EXPECT_EQ(Console({}, {MaxCharsPerLine(1), kSizeMessage}, 2), got.console);
  EXPECT_EQ(1, got.status);
}

// 200,000 label definitions, each alone on its line, all name the one statement after
// them; the numbers of the input lines run on past 65535.
TEST(BadInput, TwoHundredThousandLabelOnlyLines) {
  std::string input;
  for (int i = 0; i < 200000; ++i) input.append("L").append(std::to_string(i)).append(":\n");
  input.append("PRINT\nGOTO L123456\nGOSUB l199999\nGOTO L200000\n");
  const Result got = RunOn(input);
  EXPECT_EQ("100 PRINT\r\n110 GOTO 100\r\n120 GOSUB 100\r\n130 GOTO L200000\r\n" + LabelNotFound(200004) + "\n",
            got.output);
  EXPECT_EQ(Console({}, {LabelNotFound(200004)}, 1), got.console);
  EXPECT_EQ(1, got.status);
}

// 5,000 statements: the first 600 are numbered as usual, the 601st carries the limit
// diagnostic, and nothing behind it is read.
TEST(BadInput, FiveThousandStatementsStopAt601) {
  std::string input;
  for (int i = 0; i < 5000; ++i) input.append("A\n");
  std::string want;
  for (int i = 0; i < 601; ++i) want.append(std::to_string(100 + 10 * i)).append(" A\r\n");
  want.append(MaxOutputLines(601)).append("\n");
  const Result got = RunOn(input);
  EXPECT_EQ(want, got.output);
  EXPECT_EQ(Console({MaxOutputLines(601)}, {}, 1), got.console);
  EXPECT_EQ(1, got.status);
}

}  // namespace
}  // namespace velprep
