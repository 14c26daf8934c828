// --all-targets: a label, or a written line number, that stands alone where BASIC expects
// a line number is replaced without the marker. Each case runs through the tool and
// through the second reading of the rules, which must agree on every byte; a run without
// the option leaves those places as they were.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "checks/warning_check.h"
#include "console_reporter.h"
#include "model/document.h"
#include "rules.h"
#include "support/test_support.h"

namespace velprep {
namespace {

struct Case {
  std::string_view statement;  // the last statement of a program whose lines are 10, 20, 30 and 40
  std::string_view want;       // that statement as --all-targets writes it under -N100 -I10
};

constexpr std::string_view kProgram = "10 PRINT 1\n20 PRINT 2\n30 PRINT 3\nLOOP: PRINT 4\n";

constexpr Case kCases[] = {
    // THEN and ELSE, names and written numbers
    {"IF A THEN 20", "IF A THEN 110"},
    {"IF A THEN 20 ELSE 30", "IF A THEN 110 ELSE 120"},
    {"IF A THEN LOOP ELSE 10", "IF A THEN 130 ELSE 100"},
    {"if a then loop", "if a then 130"},
    {"IF A THEN20", "IF A THEN110"},
    {"IF A THEN GOTO 20 ELSE GOSUB 30", "IF A THEN GOTO 110 ELSE GOSUB 120"},
    {"IF A THEN 20:PRINT", "IF A THEN 110:PRINT"},
    // ON lists: every entry; the first is GOTO's own
    {"ON K GOTO 10,20,30", "ON K GOTO 100,110,120"},
    {"ON K GOSUB LOOP, 20 ,30", "ON K GOSUB 130, 110 ,120"},
    {"ON K GOTO 10,XX 20", "ON K GOTO 100, 110"},
    {"ON K GO TO 10,20", "ON K GO TO 100,110"},
    {"ON K GOTO 10,20:PRINT 30", "ON K GOTO 100,110:PRINT 30"},
    {"ON ERROR GOTO 20", "ON ERROR GOTO 110"},
    // RESTORE, RUN, RESUME, GO TO and GO SUB
    {"RESTORE 30", "RESTORE 120"},
    {"RUN 10", "RUN 100"},
    {"RESUME 20", "RESUME 110"},
    {"GO TO 30", "GO TO 120"},
    {"GO SUB LOOP", "GO SUB 130"},
    {"GO\tTO 20", "GO TO 110"},
    // what is no target: left as written
    {"RESUME 0", "RESUME 0"},
    {"RESUME NEXT", "RESUME NEXT"},
    {"IF A THEN PRINT 20", "IF A THEN PRINT 20"},
    {"IF A THEN 20+1", "IF A THEN 20+1"},
    {"IF A THEN 60", "IF A THEN 60"},
    {"IF A THEN X", "IF A THEN X"},
    {"ON K GOTO 10,X*10", "ON K GOTO 100,X*10"},
    {"PRINT \"THEN 20\"", "PRINT \"THEN 20\""},
    {"DATA THEN 20:RUN 10", "DATA THEN 20:RUN 100"},
    {"FOR I=1 TO 20", "FOR I=1 TO 20"},
    {"GOTO 10: ATHEN 20", "GOTO 100: ATHEN 20"},
};

std::string Program(std::string_view statement) { return std::string(kProgram).append("50 ").append(statement); }

RunSettings Settings(std::uint16_t options) {
  return RunSettings{"in.bas", "out.bas", static_cast<std::uint16_t>(options | OptAutoNumber), 100, 10, {}};
}

// The last output line's text, behind its number.
std::string LastStatement(const std::string& output) {
  const std::size_t begin = output.rfind("\r\n", output.size() - 3);
  const std::string line = output.substr(begin + 2, output.size() - begin - 4);
  return line.substr(line.find(' ') + 1);
}

TEST(AllTargetsTest, ToolAndRulesReplaceTheSamePlaces) {
  for (const Case& c : kCases) {
    const std::string input = Program(c.statement);
    const testing::InMemoryRun tool = testing::RunInMemory(input, kDefaultOptions | OptAllTargets | OptAutoNumber);
    const rules::Run model = rules::PlainRun(Settings(kDefaultOptions | OptAllTargets), input);
    EXPECT_EQ(c.want, LastStatement(tool.output)) << "statement: " << c.statement;
    EXPECT_EQ(model.output, tool.output) << "statement: " << c.statement;
    EXPECT_EQ(model.console, tool.console) << "statement: " << c.statement;
  }
}

// The same places wherever the statement stands on its line: behind a first statement
// of every length, so that each word falls on every place of the sixteen that a line's
// quick look for targets takes at a time.
TEST(AllTargetsTest, TargetsAreFoundWhereverTheyStandOnTheLine) {
  for (const Case& c : kCases) {
    for (std::size_t shift = 1; shift <= 40; ++shift) {
      const std::string first = std::string(shift, 'A') + ":";
      const testing::InMemoryRun tool = testing::RunInMemory(Program(first + std::string(c.statement)),
                                                             kDefaultOptions | OptAllTargets | OptAutoNumber);
      EXPECT_EQ(first + std::string(c.want), LastStatement(tool.output)) << "statement: " << c.statement;
    }
  }
}

TEST(AllTargetsTest, WithoutTheOptionOnlyGotoGosubAndTheMarkerAreReplaced) {
  for (const Case& c : kCases) {
    const std::string input = Program(c.statement);
    const testing::InMemoryRun tool = testing::RunInMemory(input, kDefaultOptions | OptAutoNumber);
    const rules::Run model = rules::PlainRun(Settings(kDefaultOptions), input);
    EXPECT_EQ(model.output, tool.output) << "statement: " << c.statement;
  }
  EXPECT_EQ("IF A THEN 20 ELSE GOTO 110",
            LastStatement(
                testing::RunInMemory(Program("IF A THEN 20 ELSE GOTO 20"), kDefaultOptions | OptAutoNumber).output));
}

// A target that the option replaced is not reported as left unreplaced; one that names no
// statement still is. The columns of a later marker are those of the input.
TEST(AllTargetsTest, ReplacedTargetsGiveNoUnreplacedWarning) {
  const std::string input = "10 IF A THEN 20 ELSE 90\n20 ON K GOTO 10,20,XX 10\n";
  for (const bool all : {false, true}) {
    VelBasicDocument document(static_cast<std::uint16_t>(kDefaultOptions | OptAutoNumber | (all ? OptAllTargets : 0)),
                              100, 10);
    std::ostringstream console;
    ConsoleReporter reporter(console);
    WarningCheck warnings(reporter, document);
    std::istringstream in(input);
    std::ostringstream out;
    RunPasses(document, in, out, warnings);
    std::string got;
    for (const Warning& w : warnings.Warnings()) {
      got.append(std::to_string(w.inputLine)).append(":").append(std::to_string(w.column)).append(" ").append(w.text);
      got.append("\n");
    }
    const std::string kept =
        "1:22 line number 90 after ELSE keeps its written number while the statements are "
        "numbered anew; write XX in front of it\n";
    if (all) {
      EXPECT_EQ(kept, got);
      EXPECT_EQ("100 IF A THEN 110 ELSE 90\r\n110 ON K GOTO 100,110, 100\r\n", out.str());
    } else {
      EXPECT_EQ(
          "1:14 line number 20 after THEN keeps its written number while the statements are numbered anew; "
          "write XX in front of it\n" +
              kept +
              "2:17 line number 20 after ON ... GOTO keeps its written number while the statements are "
              "numbered anew; write XX in front of it\n",
          got);
    }
  }
}

}  // namespace
}  // namespace velprep
