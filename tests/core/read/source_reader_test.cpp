// The read pass, checked on the whole document: labels waiting for the next statement,
// REM removal, empty and blank lines, written and automatic numbers, the two limits that
// stop reading, duplicate labels and the shapes of DOS text input.
#include <gtest/gtest.h>

#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>

#include "model/document.h"
#include "rules.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using namespace std::string_literals;
using testing::ConsoleRecorder;
using testing::Dump;
using testing::DumpLabels;
using testing::DumpLines;

constexpr std::uint16_t kKeepRem = OptCompactSpace;                        // -R
constexpr std::uint16_t kKeepSpace = OptDropRem;                           // -W
constexpr std::uint16_t kKeepBoth = 0;                                     // -R -W
constexpr std::uint16_t kAutoFromStart = kDefaultOptions | OptAutoNumber;  // -N or -I

constexpr std::string_view kDuplicate = rules::kDuplicateHead;
constexpr std::string_view kMaxLine = rules::kDiagnosticHeads[rules::kMaxLineNumber];
constexpr std::string_view kMaxLines = rules::kDiagnosticHeads[rules::kMaxLines];

std::string Message(std::string_view head, int inputLine) {
  return std::string(head).append(std::to_string(inputLine));
}

std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

struct Read {
  std::string dump;
  std::string console;
  std::uint64_t inputLineNumber = 0;
  std::uint64_t consoleOnlyErrors = 0;
};

Read ReadDocument(const std::string& input, std::uint16_t options, std::int16_t start = kDefaultStartNumber,
                  std::int16_t step = kDefaultStep) {
  Read read;
  ConsoleRecorder console;
  VelBasicDocument document(options, start, step);
  std::istringstream in(input);
  document.ReadSource(in, console);
  read.dump = Dump(document);
  read.console = console.Text();
  read.inputLineNumber = document.inputLineNumber;
  read.consoleOnlyErrors = document.consoleOnlyErrors;
  return read;
}

struct Case {
  std::string input;
  std::string wantDump;          // `number|text|errors` per record, then `label->number`, sorted
  std::string wantConsole = "";  // what the read pass printed
};

class SourceReaderTest : public ::testing::Test {
 protected:
  template <std::size_t N>
  static void Check(const Case (&cases)[N], std::uint16_t options, std::int16_t start = kDefaultStartNumber,
                    std::int16_t step = kDefaultStep) {
    for (const Case& c : cases) {
      const Read read = ReadDocument(c.input, options, start, step);
      EXPECT_EQ(c.wantDump, read.dump) << "input: " << c.input;
      EXPECT_EQ(c.wantConsole, read.console) << "input: " << c.input;
    }
  }
};

// ---------------------------------------------------------------------------------------
// The default options: REM removed, white space compacted, automatic numbers from 100 by 10
// unless the first statement carries a written number.
const Case kDefaultCases[] = {
    // A label alone on its line names the next statement.
    {"START:\n  PRINT X   REM show x\n  GOTO START\n", "100|PRINT X|\n110|GOTO START|\nSTART->100\n"},
    {"A:\nB:\nPRINT\n", "100|PRINT|\nA->100\nB->100\n"},
    {"A:\nB: PRINT\nC: END", "100|PRINT|\n110|END|\nA->100\nB->100\nC->110\n"},
    {"Loop: PRINT\nGOTO loop", "100|PRINT|\n110|GOTO loop|\nLoop->100\n"},
    {"_START:\nEND", "100|END|\n_START->100\n"},
    {"CLS:PRINT X", "100|PRINT X|\nCLS->100\n"},
    // A label followed only by a REM statement waits like a label alone.
    {"LOOP: REM note\nPRINT\n", "100|PRINT|\nLOOP->100\n"},
    {"LOOP: rem\nEND: Rem x\nPRINT", "100|PRINT|\nEND->100\nLOOP->100\n"},
    // REM statements, in any letter case, go with the white space in front of them.
    {"REM alone\n  rem lower\nPRINT", "100|PRINT|\n"},
    {"PRINT X REM note", "100|PRINT X|\n"},
    {"PRINT X\t\tREM", "100|PRINT X|\n"},
    {"X=1: REM note", "100|X=1:|\n"},
    {"PRINT \"A\" REM B", "100|PRINT \"A\"|\n"},
    {"A REM B REM C", "100|A|\n"},
    // REM inside a longer token is no REM statement.
    {"PRINT PREMIUM\nPRINT \"REM\"\nREMARK\n", "100|PRINT PREMIUM|\n110|PRINT \"REM\"|\n120|REMARK|\n"},
    {"PRINT \"A REM B\"", "100|PRINT \"A REM B\"|\n"},
    {"X=1:REM", "100|X=1:REM|\n"},
    // Empty lines are skipped; lines of blanks or tabs get a number and become empty, and
    // no label binds to them.
    {"\n\nPRINT\n\n", "100|PRINT|\n"},
    {"L:\n   \nPRINT", "100||\n110|PRINT|\nL->110\n"},
    {"\t\t\nPRINT", "100||\n110|PRINT|\n"},
    {"", ""},
    // Statement text is compacted; several statements on one line stay one record.
    {"  PRINT   X ;\t\"A  B\"", "100|PRINT X ; \"A  B\"|\n"},
    {"A=1: B=2:  C=3", "100|A=1: B=2: C=3|\n"},
    // Written numbers: the first statement decides; a statement without one waits and
    // gets the next number after the last written one.
    {"10 PRINT A\nPRINT B\n20 PRINT C", "10|PRINT A|\n21|PRINT B|\n20|PRINT C|\n10->10\n20->20\n"},
    {"10 A\nB\nL: C\n5 D\nE", "10|A|\n6|B|\n7|C|\n5|D|\n8|E|\n10->10\n5->5\nL->7\n"},
    {"0 PRINT", "0|PRINT|\n0->0\n"},
    {"PRINT A\n500 PRINT B", "100|PRINT A|\n110|PRINT B|\n500->110\n"},
    // A word that starts with a digit alone on its line gives no number; it waits as a label.
    {"500\nPRINT", "100|PRINT|\n500->100\n"},
    // Duplicates: reported with the input line of the statement, the first definition wins.
    {"A: PRINT 1\nA: PRINT 2\na: PRINT 3", "100|PRINT 1|\n110|PRINT 2|\n120|PRINT 3|\nA->100\n",
     Message(kDuplicate, 2).append("\n").append(Message(kDuplicate, 3)).append("\n")},
    {"A:\nA:\n\nPRINT", "100|PRINT|\nA->100\n", Message(kDuplicate, 4).append("\n")},
    {"10 X\n10 Y", "10|X|\n10|Y|\n10->10\n", Message(kDuplicate, 2).append("\n")},
    // Labels still waiting at the end are lost.
    {"PRINT\nEND:", "100|PRINT|\n"},
    {"PRINT\nL: REM x\n\n", "100|PRINT|\n"},
    // CR LF and lone CR: every carriage return is dropped.
    {"A: PRINT 1\r\nGOTO A\r\n", "100|PRINT 1|\n110|GOTO A|\nA->100\n"},
    {"PRINT\rX\r", "100|PRINTX|\n"},
    // A control-Z ends the input, also in mid-line.
    {"PRINT 1\nPRI\x1aNT 2\nPRINT 3", "100|PRINT 1|\n110|PRI|\n"},
    {"\x1aPRINT", ""},
    // Bytes 128 to 255 pass through; they end a label name.
    {"PRINT \"\xC4\"", "100|PRINT \"\xC4\"|\n"},
    {"L\xC4: X", "100|L\xC4: X|\n"},
};

TEST_F(SourceReaderTest, DefaultOptions) { Check(kDefaultCases, kDefaultOptions); }

// -W: white space kept, and lines that are empty after their label become records with
// number 0, except those whose label starts with a letter.
const Case kKeepSpaceCases[] = {
    {"PRINT\n\nEND", "100|PRINT|\n0||\n110|END|\n"},
    {"PRINT\n", "100|PRINT|\n0||\n"},
    {"", "0||\n"},
    {"  PRINT   X\t", "100|  PRINT   X\t|\n"},
    // A word that starts with a digit alone gives an empty record, and waits as a label.
    {"500\nPRINT", "0||\n100|PRINT|\n500->100\n"},
    {"10 A\n20\nB", "10|A|\n0||\n11|B|\n10->10\n20->11\n"},
    // A name label alone waits without a record; one that starts with an underscore
    // leaves an empty record.
    {"L:\nPRINT", "100|PRINT|\nL->100\n"},
    {"_L:\nPRINT", "0||\n100|PRINT|\n_L->100\n"},
    // Empty records bind no label.
    {"L:\n\nPRINT", "0||\n100|PRINT|\nL->100\n"},
    // Blank lines keep their blanks, and waiting labels bind to them.
    {"L:\n   \nPRINT", "100|   |\n110|PRINT|\nL->100\n"},
    // REM still goes, with the white space in front of it; a REM line leaves no record.
    {"PRINT X \t REM note", "100|PRINT X|\n"},
    {"PRINT\t\tX REM", "100|PRINT\t\tX|\n"},
    {"  REM\nL: rem x\nPRINT", "100|PRINT|\nL->100\n"},
    {"PRINT  PREMIUM  ", "100|PRINT  PREMIUM  |\n"},
};

TEST_F(SourceReaderTest, KeepWhiteSpace) { Check(kKeepSpaceCases, kKeepSpace); }

// -R: REM statements are ordinary statements.
const Case kKeepRemCases[] = {
    {"PRINT X REM note", "100|PRINT X REM note|\n"},
    {"REM alone\nPRINT", "100|REM alone|\n110|PRINT|\n"},
    {"L: REM x\nPRINT", "100|REM x|\n110|PRINT|\nL->100\n"},
    {"X=1:   rem  A", "100|X=1: rem A|\n"},
};

TEST_F(SourceReaderTest, KeepRem) { Check(kKeepRemCases, kKeepRem); }

// -R -W: the text is kept as written.
const Case kKeepBothCases[] = {
    {"PRINT  REM  x\n\n", "100|PRINT  REM  x|\n0||\n0||\n"},
    {"L:  REM\nGOTO L", "100|  REM|\n110|GOTO L|\nL->100\n"},
};

TEST_F(SourceReaderTest, KeepRemAndWhiteSpace) { Check(kKeepBothCases, kKeepBoth); }

// -N5 -I5: every statement is numbered automatically, written numbers included.
const Case kAutoCases[] = {
    {"10 PRINT\n20 PRINT\nEND", "5|PRINT|\n10|PRINT|\n15|END|\n10->5\n20->10\n"},
    {"L:\n7\nX", "5|X|\n7->5\nL->5\n"},
};

TEST_F(SourceReaderTest, AutomaticFromTheStart) { Check(kAutoCases, kAutoFromStart, 5, 5); }

// -I0: every statement gets the start number.
const Case kStepZeroCases[] = {
    {"A\nB\n10 C", "100|A|\n100|B|\n100|C|\n10->100\n"},
};

TEST_F(SourceReaderTest, StepZero) { Check(kStepZeroCases, kAutoFromStart, 100, 0); }

// ---------------------------------------------------------------------------------------
// Numbers above 30000 stop reading.
const Case kNumberLimitCases[] = {
    // 30000 is accepted; 30001 is reported and the statement is dropped with the rest.
    {"30000 PRINT A\n30001 PRINT B\nPRINT C", "30000|PRINT A|\n30000->30000\n", Message(kMaxLine, 2).append("\n")},
    // Statements waiting for a number keep -1; waiting labels are lost, this line's too.
    {"10 PRINT A\nPRINT B\nL:\n30001 PRINT C\nPRINT D", "10|PRINT A|\n-1|PRINT B|\n10->10\n",
     Message(kMaxLine, 4).append("\n")},
    // A written number does not wrap: 70000 is above the limit, not 4464.
    {"70000 PRINT", "", Message(kMaxLine, 1).append("\n")},
    {"65636 PRINT\n200 PRINT", "", Message(kMaxLine, 1).append("\n")},
    // Numbering the waiting statements past 30000: that one keeps its number and the
    // diagnostic, the ones behind it keep -1.
    {"29999 A\nB\nC\nD", Cat({"29999|A|\n30000|B|\n30001|C|", Message(kMaxLine, 3), "\n-1|D|\n29999->29999\n"}),
     Message(kMaxLine, 3).append("\n")},
    {"30000 A\nB", Cat({"30000|A|\n30001|B|", Message(kMaxLine, 2), "\n30000->30000\n"}),
     Message(kMaxLine, 2).append("\n")},
};

TEST_F(SourceReaderTest, NumberLimit) { Check(kNumberLimitCases, kDefaultOptions); }

// Automatic numbers past 30000: -N29990, and -N100 -I32767 (no wrap to -32669).
const Case kAutoLimitCases[] = {
    {"A\nB\nC\nD", "29990|A|\n30000|B|\n", Message(kMaxLine, 3).append("\n")},
};
const Case kHugeStepCases[] = {
    {"A\n\nB\nC", "100|A|\n", Message(kMaxLine, 3).append("\n")},
};

TEST_F(SourceReaderTest, AutomaticNumberLimit) {
  Check(kAutoLimitCases, kAutoFromStart, 29990, 10);
  Check(kHugeStepCases, kAutoFromStart, 100, 32767);
}

TEST_F(SourceReaderTest, DroppedStatementCountsAsConsoleOnlyError) {
  const Read stopped = ReadDocument("10 PRINT\n30001 PRINT\nA: PRINT", kDefaultOptions);
  EXPECT_EQ(1u, stopped.consoleOnlyErrors);
  EXPECT_EQ(2u, stopped.inputLineNumber);

  // A waiting statement that passes the limit stays in the document: not console-only.
  const Read kept = ReadDocument("30000 A\nB", kDefaultOptions);
  EXPECT_EQ(0u, kept.consoleOnlyErrors);

  const Read duplicates = ReadDocument("A: X\nA: Y\nB:\nb:\nZ", kDefaultOptions);
  EXPECT_EQ(2u, duplicates.consoleOnlyErrors);
}

// ---------------------------------------------------------------------------------------
// The 600 statement limit.

// `count` statements, PRINT 1 to PRINT count, each followed by `between`.
std::string Statements(int count, std::string_view between = "") {
  std::string text;
  for (int i = 1; i <= count; ++i) text.append("PRINT ").append(std::to_string(i)).append("\n").append(between);
  return text;
}

// The records that automatic numbering from 100 by 10 gives them.
std::string NumberedStatements(int count) {
  std::string dump;
  for (int i = 1; i <= count; ++i) {
    dump.append(std::to_string(90 + 10 * i)).append("|PRINT ").append(std::to_string(i)).append("|\n");
  }
  return dump;
}

TEST_F(SourceReaderTest, SixHundredStatementsAreReadNormally) {
  const Read read = ReadDocument(Statements(600), kDefaultOptions);
  EXPECT_EQ(NumberedStatements(600), read.dump);
  EXPECT_EQ("", read.console);
  EXPECT_EQ(601u, read.inputLineNumber);
}

TEST_F(SourceReaderTest, The601stStatementStopsReading) {
  const Read read = ReadDocument(Statements(602), kDefaultOptions);
  std::string want = NumberedStatements(600);
  want.append("6100|PRINT 601|").append(Message(kMaxLines, 601)).append("\n");
  EXPECT_EQ(want, read.dump);
  EXPECT_EQ(Message(kMaxLines, 601).append("\n"), read.console);
  EXPECT_EQ(601u, read.inputLineNumber);
  EXPECT_EQ(0u, read.consoleOnlyErrors);
}

TEST_F(SourceReaderTest, UncountedLinesDoNotReachTheLimit) {
  // Under -W each statement is followed by an empty record, under the default options by
  // a skipped empty line and a REM line: none of them is counted.
  const Read keepSpace = ReadDocument(Statements(600, "\n"), kKeepSpace);
  std::string want;
  for (int i = 1; i <= 600; ++i) {
    want.append(std::to_string(90 + 10 * i)).append("|PRINT ").append(std::to_string(i)).append("|\n0||\n");
  }
  want.append("0||\n");  // behind the final line feed
  EXPECT_EQ(want, keepSpace.dump);
  EXPECT_EQ("", keepSpace.console);

  const Read skipped = ReadDocument(Statements(600, "\nREM\n"), kDefaultOptions);
  EXPECT_EQ(NumberedStatements(600), skipped.dump);
  EXPECT_EQ("", skipped.console);
}

TEST_F(SourceReaderTest, BlankLinesAreCounted) {
  // A line of blanks asks for a number, so it counts toward the 600.
  std::string input = Statements(599);
  input.append("   \nPRINT LAST\nPRINT AFTER\n");
  const Read read = ReadDocument(input, kDefaultOptions);
  std::string want = NumberedStatements(599);
  want.append("6090||\n6100|PRINT LAST|").append(Message(kMaxLines, 601)).append("\n");
  EXPECT_EQ(want, read.dump);
}

TEST_F(SourceReaderTest, WaitingStatementsAtTheLimitKeepMinusOne) {
  std::string input = "10 PRINT 0\n";
  input.append(Statements(601));
  const Read read = ReadDocument(input, kDefaultOptions);
  std::string want = "10|PRINT 0|\n";
  for (int i = 1; i <= 599; ++i) want.append("-1|PRINT ").append(std::to_string(i)).append("|\n");
  want.append("-1|PRINT 600|").append(Message(kMaxLines, 601)).append("\n10->10\n");
  EXPECT_EQ(want, read.dump);
}

// ---------------------------------------------------------------------------------------
// Input line numbers and line ends.

TEST_F(SourceReaderTest, InputLineNumberCountsEveryRead) {
  struct LineCase {
    std::string input;
    std::uint64_t want;
  };
  const LineCase cases[] = {
      {"", 1},           {"A", 1},      {"A\n", 2},         {"A\nB", 2},          {"A\nB\n", 3},
      {"A\r\nB\r\n", 3}, {"A\rB\r", 1}, {"A\x1a\nB\nC", 1}, {"A\n\x1a\nB\nC", 2}, {"L:\nM:\n\n", 4},
  };
  for (const LineCase& c : cases) {
    EXPECT_EQ(c.want, ReadDocument(c.input, kDefaultOptions).inputLineNumber) << "input: " << c.input;
  }
}

TEST_F(SourceReaderTest, DiagnosticsNameTheInputLine) {
  const Read read = ReadDocument("\n\nL:\n\n10 A\nB\nREM\nL: C\n\r\n29997 D\n\nE\nF\n", kDefaultOptions);
  // The duplicate L stands on line 8; the last waiting statement, from line 13, passes
  // the limit when the waiting statements are numbered after 29997.
  EXPECT_EQ(Cat({"10|A|\n29998|B|\n29999|C|\n29997|D|\n30000|E|\n30001|F|", Message(kMaxLine, 13),
                 "\n10->10\n29997->29997\nL->10\n"}),
            read.dump);
  EXPECT_EQ(Message(kDuplicate, 8).append("\n").append(Message(kMaxLine, 13)).append("\n"), read.console);
}

}  // namespace
}  // namespace velprep
