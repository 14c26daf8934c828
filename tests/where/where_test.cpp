// velprep-where: the annotation of a target's log, its arguments, and the program run on
// real files.
#include "where.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "support/test_support.h"

namespace velprep::where {
namespace {

using velprep::testing::ReadFileBytes;
using velprep::testing::RunBinary;
using velprep::testing::TempDir;
using velprep::testing::WriteFileBytes;

// Checks the annotation of logs, the parsing of arguments and the built program. The annotation
// tests go through Annotated, which indexes the small map anew for each call and passes the log
// through string streams. The program tests use a fixture that writes a source and its map into a
// fresh folder before each test, so a test may overwrite either one. They expect exit status 0 for
// complete answers, 1 when a number or its source line is not found, and 2 for bad arguments or
// maps.
SourceMap SmallMap() {
  // Statement 230 came from line 17, 100 from line 2; 300 stands twice (written numbers
  // are not checked for repetition).
  return {"game.bas", {{100, 2, {"START"}}, {230, 17, {}}, {300, 20, {}}, {300, 31, {}}}};
}

// The defaults stand for a run with the built-in words and with numbers at the start of a line
// counted. Tests that change either pass both.
std::string Annotated(const std::string& log, const std::vector<std::string>& words = kDefaultWords,
                      bool lineStart = true) {
  std::istringstream in(log);
  std::ostringstream out;
  AnnotateLog(in, out, StatementIndex(SmallMap()), words, lineStart);
  return out.str();
}

TEST(WhereAnnotation, NumbersAfterTheWordsAndAtTheStartOfALine) {
  struct Case {
    std::string_view log;
    std::string_view want;
  };
  constexpr Case kCases[] = {
      // The target's own forms, and bwbasic's.
      {"ERROR 13 IN 230\n", "ERROR 13 IN 230 (game.bas:17)\n"},
      {"ERROR in line 230: Divide by 0.\n", "ERROR in line 230 (game.bas:17): Divide by 0.\n"},
      {"Program interrupted at line 100\n", "Program interrupted at line 100 (game.bas:2)\n"},
      {"?SN ERROR AT 230.\n", "?SN ERROR AT 230 (game.bas:17).\n"},
      {"ERL = 100\n", "ERL = 100 (game.bas:2)\n"},
      {"error in Line # 230\n", "error in Line # 230 (game.bas:17)\n"},
      {"230 X = 1/0\n", "230 (game.bas:17) X = 1/0\n"},
      {"   100\n", "   100 (game.bas:2)\n"},
      // A number may name several statements.
      {"IN 300\n", "IN 300 (game.bas:20, game.bas:31)\n"},
      // Several on one line.
      {"GOSUB IN 100 RETURNED AT 230\n", "GOSUB IN 100 (game.bas:2) RETURNED AT 230 (game.bas:17)\n"},
      // No number of a statement, no word of the list, or no word of its own: unchanged.
      {"ERROR 13 IN 231\n", "ERROR 13 IN 231\n"},
      {"ERROR 230\n", "ERROR 230\n"},
      {"MAIN 230\n", "MAIN 230\n"},
      {"LINE2 230\n", "LINE2 230\n"},
      {"IN 230X\n", "IN 230X\n"},
      {"IN 2.5\n", "IN 2.5\n"},
      {"IN 1000\n", "IN 1000\n"},
      {"X230 Y\n", "X230 Y\n"},
      // Line ends are kept as they are, a last line without a line feed too.
      {"IN 230\r\nAT 100", "IN 230 (game.bas:17)\r\nAT 100 (game.bas:2)"},
      {"", ""},
  };
  for (const Case& c : kCases) {
    // The whole output is compared, so text around a note must come through untouched. The note
    // goes directly after the number, before any punctuation: "AT 230." becomes "AT 230
    // (game.bas:17)."
    EXPECT_EQ(c.want, Annotated(std::string(c.log))) << "log: " << c.log;
  }
}

TEST(WhereAnnotation, WordsAndTheLineStartAreConfigurable) {
  // With no words and the line start switched off, nothing can introduce a number, so even "230 X"
  // stays bare.
  EXPECT_EQ("ERROR 230\nERROR 13 IN 230\n230 X\n", Annotated("ERROR 230\nERROR 13 IN 230\n230 X\n", {}, false));
  // Words match in either case: "error" finds ERROR and "ZEILE" finds zeile.
  EXPECT_EQ("ERROR 230 (game.bas:17)\nfehler in zeile 100 (game.bas:2)\n",
            Annotated("ERROR 230\nfehler in zeile 100\n", {"error", "ZEILE"}, true));
}

TEST(WhereArguments, ParsesOptionsAnywhereAndRefusesTheRest) {
  std::string error;
  // Options may stand before, between or after the other arguments. Of those others, the first is
  // the map and the rest are numbers, kept as text.
  std::optional<WhereSettings> s = ParseWhereArguments({"--no-line-start", "p.map", "230", "--words=in,Zeile"}, error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_EQ("p.map", s->mapPath);
  EXPECT_EQ(std::vector<std::string>{"230"}, s->numbers);
  EXPECT_EQ((std::vector<std::string>{"in", "Zeile"}), s->words);
  EXPECT_FALSE(s->lineStart);
  // After --, a name that starts with -- is a map.
  s = ParseWhereArguments({"--", "--odd.map"}, error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_EQ("--odd.map", s->mapPath);

  struct Refused {
    std::vector<std::string> args;
    std::string error;
  };
  // "-5" has a single dash, so it is refused as a number and not as an unknown option. "L1NE"
  // fails because of its digit.
  const Refused refused[] = {
      {{}, "no map given"},
      {{"p.map", "23x"}, "23x is not a line number"},
      {{"p.map", "-5"}, "-5 is not a line number"},
      {{"p.map", "--wrods=IN"}, "unknown option --wrods=IN"},
      {{"p.map", "--words=IN,L1NE"}, "--words: L1NE is not a word of letters"},
  };
  for (const Refused& r : refused) {
    EXPECT_FALSE(ParseWhereArguments(r.args, error).has_value()) << r.error;
    EXPECT_EQ(r.error, error);
  }
}

// ---------------------------------------------------------------------------------------
// The program on real files.

class WhereProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    source_ = dir_.File("game.bas");
    map_ = dir_.File("game.map");
    WriteFileBytes(source_, "START:\r\n  PRINT \"HI\"\r\n  X = 1/0\r\n  GOTO START\r\n");
    WriteFileBytes(map_, "velprep-map\t1\t" + source_ + "\n100\t2\tSTART\n110\t3\t\n120\t4\t\n");
  }
  // Runs in the temporary folder, so a bare name such as not.map is found there.
  velprep::testing::BinaryRun Where(const std::vector<std::string>& args) {
    return RunBinary(VELPREP_WHERE_BINARY, args, dir_.path());
  }
  TempDir dir_;
  std::string source_;
  std::string map_;
};

TEST_F(WhereProgramTest, PrintsTheSourceLineOfEachNumber) {
  // The numbers are asked for out of order to show that the answers follow the arguments, not the
  // map.
  const velprep::testing::BinaryRun run = Where({map_, "110", "100"});
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  // The source is read as velprep reads it: without its carriage returns.
  EXPECT_EQ(source_ + ":3:   X = 1/0\n" + source_ + ":2:   PRINT \"HI\"\n", run.console);
  EXPECT_EQ("", run.errors);
}

TEST_F(WhereProgramTest, ReportsNumbersWithoutAStatementAndAChangedSource) {
  // The unknown number comes first to show that it does not stop the lookup of 120. Its message
  // goes to standard error, and the answer for 120 still reaches standard output.
  velprep::testing::BinaryRun run = Where({map_, "999", "120"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(source_ + ":4:   GOTO START\n", run.console);
  EXPECT_EQ("velprep-where: 999: no statement has this number in " + map_ + "\n", run.errors);

  // The source lost lines after the map was written.
  WriteFileBytes(source_, "START:\n");
  // Both files may have been written within the same tick of the file system's clock. Setting the
  // source five seconds past the map makes it newer for certain, without a wait.
  std::filesystem::last_write_time(source_, std::filesystem::last_write_time(map_) + std::chrono::seconds(5));
  run = Where({map_, "120"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(source_ + ":4:\n", run.console);
  EXPECT_NE(std::string::npos, run.errors.find("was changed after " + map_ + " was written")) << run.errors;
  EXPECT_NE(std::string::npos, run.errors.find("has no line 4")) << run.errors;
}

TEST_F(WhereProgramTest, AnnotatesALogOnStandardInput) {
  WriteFileBytes(dir_.File("log.txt"), "HI\nERROR in line 110: Divide by 0.\n");
  // The log needs a shell redirection of its own, which overrides the empty input that RunBinary
  // gives to the outer command. With a map and no numbers, the program annotates standard input.
  const velprep::testing::BinaryRun run =
      RunBinary("/bin/sh", {"-c", std::string(VELPREP_WHERE_BINARY) + " game.map < log.txt"}, dir_.path());
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ("HI\nERROR in line 110 (" + source_ + ":3): Divide by 0.\n", run.console);
}

TEST_F(WhereProgramTest, RefusesBadArgumentsAndMaps) {
  // A row that would be valid further down, but without the header that must come first.
  WriteFileBytes(dir_.File("not.map"), "100\t2\t\n");
  struct Case {
    std::vector<std::string> args;
    std::string firstErrorLine;
  };
  // A folder given as the map is refused with the same message as a missing file.
  const Case cases[] = {
      {{}, "velprep-where: no map given"},
      {{"missing.map", "100"}, "velprep-where: missing.map: Could not be opened!"},
      {{dir_.path(), "100"}, "velprep-where: " + dir_.path() + ": Could not be opened!"},
      {{"not.map", "100"}, "velprep-where: not.map: line 1: not a velprep source map"},
  };
  for (const Case& c : cases) {
    const velprep::testing::BinaryRun run = Where(c.args);
    EXPECT_EQ(2, run.exitStatus) << c.firstErrorLine;
    // Only the first line of the errors is compared, so more text may follow it. Standard output
    // must stay empty, so that a refused run cannot pass for an answer.
    EXPECT_EQ(c.firstErrorLine, run.errors.substr(0, run.errors.find('\n'))) << run.errors;
    EXPECT_EQ("", run.console);
  }
  // Help that was asked for is a success: it goes to standard output with status 0, unlike the
  // refusals above.
  const velprep::testing::BinaryRun help = Where({"--help"});
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_EQ(WhereHelp(), help.console);
}

}  // namespace
}  // namespace velprep::where
