// velprep-import: every labelled program it writes is run through velprep here (apart
// from its own check) and must give the original back; every refusal names its place
// and its fix; the program's files are as safe as velprep's.
#include "import.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <string_view>
#include <vector>

#include "import_check.h"
#include "model/document.h"
#include "support/test_support.h"

namespace velprep::import {
namespace {

// velprep's run with the options the import printed.
testing::InMemoryRun RunVelprep(const ImportResult& result) {
  std::uint16_t options = OptAutoNumber;
  std::int16_t start = 0;
  std::int16_t step = 0;
  for (const std::string& option : result.velprepOptions) {
    if (option == "--all-targets") options |= OptAllTargets;
    if (option.rfind("-N", 0) == 0) start = static_cast<std::int16_t>(std::stoi(option.substr(2)));
    if (option.rfind("-I", 0) == 0) step = static_cast<std::int16_t>(std::stoi(option.substr(2)));
  }
  return testing::RunInMemory(result.labelled, options, start, step);
}

struct Faithful {
  std::string_view numbered;
  std::string_view options;  // "remarks", "prefix=P", "all" (space separated)
  std::string_view labelled;
  bool byteForByte;
  std::string_view back;  // velprep's output when it is not the original's bytes
};

constexpr Faithful kFaithful[] = {
    // GOTO and GOSUB: the label as it is
    {"10 PRINT\n20 GOTO 10\n", "", "L10:PRINT\nGOTO L10", true, ""},
    {"10 PRINT\n20 GOSUB10:GOTO   10\n", "", "L10:PRINT\nL20:GOSUBL10:GOTO   L10", true, ""},
    {"100 PRINT\n110 goto 100", "", "L100:PRINT\ngoto L100", true, ""},
    // the marker in front of the blank before the number, which velprep passes over
    {"10 IF A THEN 20\n20 END\n", "", "IF A THENXX L20\nL20:END", true, ""},
    {"10 IF A THEN  20 ELSE\t10\n20 END\n", "", "L10:IF A THEN XX L20 ELSEXX\tL10\nL20:END", true, ""},
    {"10 RESTORE 30\n20 RUN 10\n30 DATA 1\n", "", "L10:RESTOREXX L30\nRUNXX L10\nL30:DATA 1", true, ""},
    {"10 ON ERROR GOTO 30\n20 RESUME 0\n30 RESUME 10\n", "", "L10:ON ERROR GOTO L30\nRESUME 0\nL30:RESUMEXX L10", true,
     ""},
    {"10 GO TO 20\n20 GO SUB 10\n", "", "L10:GO TOXX L20\nL20:GO SUBXX L10", true, ""},
    {"10 ON K GOTO 20, 30\n20 END\n30 END\n", "", "ON K GOTO L20,XX L30\nL20:END\nL30:END", true, ""},
    // a list entry right behind its comma comes back with a blank, unless --all-targets
    {"10 ON K GOSUB 20,30\n20 END\n30 END\n", "", "ON K GOSUB L20,XX L30\nL20:END\nL30:END", false,
     "10 ON K GOSUB 20, 30\r\n20 END\r\n30 END\r\n"},
    {"10 ON K GOSUB 20,30\n20 END\n30 END\n", "all", "ON K GOSUB L20,L30\nL20:END\nL30:END", true, ""},
    // a word of the program that a label would equal: velprep would replace it there
    {"10 RESTORE L10\n20 GOTO 10\n", "all", "L10_:RESTORE L10\nGOTO L10_", true, ""},
    {"0 PRINT\n10 RESTORE L0:RESTORE 0\n", "all", "L0_:PRINT\nRESTORE L0:RESTORE L0_", true, ""},
    {"10 REM LOOP\n20 IF A THEN LOOP\n30 GOTO 10\n", "remarks all", "LOOP_2:REM LOOP\nIF A THEN LOOP\nGOTO LOOP_2",
     true, ""},
    // a list entry that velprep would not see standing alone keeps its marker
    {"10 PRINT\n20 ON K GOTO10 , 30\n30 END\n", "all", "L10:PRINT\nON K GOTOL10 ,XX L30\nL30:END", true, ""},
    {"10 IF A THEN 20 ELSE 10\n20 END\n", "all", "L10:IF A THEN L20 ELSE L10\nL20:END", true, ""},
    {"10 IF A THEN20\n20 END\n", "", "IF A THENXX L20\nL20:END", false, "10 IF A THEN 20\r\n20 END\r\n"},
    // under --all-targets a target that velprep would not see standing alone keeps its marker
    {"10 GO SUB 10 REM\n", "all", "L10:GO SUBXX L10 REM", true, ""},
    // numbers that are no sequence: the same statements, numbered anew
    {"10 PRINT\n20 PRINT\n35 GOTO 10\n", "", "L10:PRINT\nPRINT\nGOTO L10", false,
     "10 PRINT\r\n20 PRINT\r\n30 GOTO 10\r\n"},
    {"5 GOTO 7\n7 END\n", "", "GOTO L7\nL7:END", true, ""},
    // the separator: one blank is velprep's own, anything else the statement's
    {"10  PRINT\n20 GOTO 10\n", "", "L10: PRINT\nGOTO L10", true, ""},
    {"10\tPRINT\n20 END\n", "", "\tPRINT\nEND", false, "10 \tPRINT\r\n20 END\r\n"},
    {"10 PRINT\r\n20 GOTO 10\r\n", "", "L10:PRINT\nGOTO L10", true, ""},
    // statements that velprep would take for a label get one of their own
    {"10 CLS:PRINT\n20 END\n", "", "L10:CLS:PRINT\nEND", true, ""},
    {"10 PRINT\n20 20 PRINT\n", "", "PRINT\nL20:20 PRINT", true, ""},
    {"10 \xEF\xBB\xBFPRINT\n", "", "L10:\xEF\xBB\xBFPRINT", true, ""},  // a byte order mark velprep would pass over
    // strings, remarks and DATA hold no references; remarks stay
    {"10 PRINT \"THEN 10\": REM THEN 10\n20 DATA THEN 10\n", "", "PRINT \"THEN 10\": REM THEN 10\nDATA THEN 10", true,
     ""},
    // names from remarks
    {"10 REM *** PRINT THE BOARD\n20 GOSUB 10\n", "remarks",
     "PRINT_THE_BOARD:REM *** PRINT THE BOARD\nGOSUB PRINT_THE_BOARD", true, ""},
    {"10 REM LOOP\n20 REM LOOP\n30 GOTO 10:GOTO 20\n", "remarks",
     "LOOP:REM LOOP\nLOOP_2:REM LOOP\nGOTO LOOP:GOTO LOOP_2", true, ""},
    {"10 REM PRINT\n20 REM 1ST\n30 PRINT\n40 GOTO 10:GOTO 20:GOTO 30\n", "remarks",
     "L10:REM PRINT\nL20:REM 1ST\nL30:PRINT\nGOTO L10:GOTO L20:GOTO L30", true, ""},
    {"10 PRINT\n20 GOTO 10\n", "prefix=LINE_", "LINE_10:PRINT\nGOTO LINE_10", true, ""},
};

ImportSettings SettingsOf(std::string_view options) {
  ImportSettings settings;
  if (options.find("remarks") != std::string_view::npos) settings.remarkNames = true;
  if (options.find("all") != std::string_view::npos) settings.allTargets = true;
  if (const std::size_t prefix = options.find("prefix="); prefix != std::string_view::npos) {
    settings.labelPrefix = std::string(options.substr(prefix + 7));
  }
  return settings;
}

TEST(ImportTest, LabelledProgramsGiveTheOriginalBack) {
  for (const Faithful& c : kFaithful) {
    const ImportResult result = ImportProgram(c.numbered, SettingsOf(c.options));
    ASSERT_TRUE(result.refusals.empty()) << c.numbered << "\nrefused: " << result.refusals[0].text;
    EXPECT_EQ(c.labelled, result.labelled) << c.numbered;
    const testing::InMemoryRun back = RunVelprep(result);
    EXPECT_EQ(0u, back.errorTotal) << c.numbered;
    EXPECT_EQ(c.byteForByte, result.byteForByte) << c.numbered;
    if (c.byteForByte) {
      EXPECT_EQ(fuzzing::DosLines(c.numbered), back.output) << c.numbered;
    } else if (!c.back.empty()) {
      EXPECT_EQ(c.back, back.output) << c.numbered;
    }
    EXPECT_EQ(result.expectedOutput, back.output) << c.numbered;
  }
}

TEST(ImportTest, ByteForByteNeedsTheSequenceAsOptions) {
  const ImportResult result = ImportProgram("1000 PRINT\n1005 GOTO 1000\n", {});
  EXPECT_EQ((std::vector<std::string>{"-R", "-W", "-N1000", "-I5"}), result.velprepOptions);
  const ImportResult gaps = ImportProgram("1000 PRINT\n1005 PRINT\n1020 GOTO 1000\n", {});
  EXPECT_EQ((std::vector<std::string>{"-R", "-W", "-N1000", "-I10"}), gaps.velprepOptions);
  const ImportResult all = ImportProgram("10 PRINT\n", SettingsOf("all"));
  EXPECT_EQ((std::vector<std::string>{"-R", "-W", "-N10", "-I10", "--all-targets"}), all.velprepOptions);
}

std::string Lines(std::size_t count, std::string_view statement) {
  std::string program;
  for (std::size_t n = 1; n <= count; ++n)
    program.append(std::to_string(n * 10)).append(" ").append(statement).append("\n");
  return program;
}

std::string ImportBinary() { return std::string(VELPREP_IMPORT_BINARY); }

// One numbered program that velprep-import cannot convert as it stands, with the first
// reason it gives: its place and its text, which names the fix. Where a form exists that
// velprep reads as it was meant, the row shows that form instead (`labelled`).
struct Refused {
  std::string_view what;
  std::string numbered;
  std::string_view place;  // "LINE:COLUMN"; empty: written, as `labelled`
  std::string_view text;
  std::string_view labelled = "";
};

// Every reason for a refusal, run through the program: the reason on standard error as
// old.bas:LINE:COLUMN: error: TEXT, the closing line, nothing on standard output, exit
// status 1 and no labelled file; the conversion in memory refuses it at the same place.
TEST(ImportProgramTest, EachRefusalNamesItsPlaceAndFix) {
  const std::vector<Refused> cases = {
      // Targets that velprep cannot follow
      {"computed GOTO", "10 GOTO X*10\n", "1:9",
       "a computed target after GOTO, which velprep cannot follow; write line numbers (ON ... GOTO with a list)"},
      {"computed GOSUB", "10 GOSUB X*100\n100 RETURN\n", "1:10",
       "a computed target after GOSUB, which velprep cannot follow; write line numbers (ON ... GOSUB with a list)"},
      {"number and more", "10 GOTO 10+X\n", "1:9",
       "a computed target after GOTO (10 and more), which velprep cannot follow; write line numbers"},
      {"computed list entry", "10 ON X GOTO 10,X+1\n", "1:17",
       "a computed target in the list of ON ... GOTO, which velprep cannot follow; write a line number in every entry"},
      {"computed first entry", "10 ON X GOSUB A,10\n", "1:15",
       "a computed target in the list of ON ... GOSUB, which velprep cannot follow; write a line number in every "
       "entry"},
      {"GOTO alone", "10 GOTO\n", "1:8",
       "GOTO without a line number, which velprep reports as a missing label; write the line number"},
      {"ERL compared with a line number", "10 IF ERL=10 THEN 10\n", "1:7",
       "ERL compares the failing line with line numbers, which the labelled program no longer holds; rewrite the "
       "test without ERL"},
      {"no such line", "10 GOTO 50\n", "1:9",
       "line 50 is a target, but no line carries that number; correct the target or add the line"},
      {"no such line after THEN", "10 IF A THEN 50\n", "1:14",
       "line 50 is a target, but no line carries that number; correct the target or add the line"},
      {"ON ERROR GOTO 0", "10 ON ERROR GOTO 0\n", "1:18",
       "line 0 is a target, but no line carries that number; correct the target or add the line"},
      {"target with a leading zero", "10 GOTO 010\n", "1:9", "target 010 has a leading zero; write it as 10"},
      {"letter behind a target", "10 IF A THEN 10ELSE 20\n20 END\n", "1:16",
       "a letter right behind line number 10 would join the label that stands for it; write a blank between them"},
      // The order of the lines
      {"out of order", "20 PRINT\n10 PRINT\n", "2:1",
       "line 10 comes after line 20; put the lines in the order of their numbers"},
      {"numbered twice", "10 PRINT\n10 PRINT\n", "2:1",
       "line number 10 is numbered twice (first on line 1); renumber one of them"},
      // velprep's limits
      {"601 statements", Lines(601, "PRINT"), "601:1",
       "the program has 601 statements, and velprep writes at most 600; split it into programs of 600 statements "
       "or fewer"},
      {"line over 160", "10 PRINT \"" + std::string(160, 'A') + "\"\n", "1:1",
       "velprep would write this statement as 171 characters, over its 160; split it into shorter statements"},
      {"over 30000 bytes", Lines(200, "PRINT \"" + std::string(140, 'A') + "\""), "195:1",
       "from here on velprep's output passes 30000 bytes, its limit; shorten the program or split it"},
      {"number above 30000", "30001 PRINT\n", "1:1",
       "line number 30001 is above 30000, the highest that velprep writes; renumber the program below 30001 first"},
      // Statements that velprep would take for a label: a label of their own in front
      {"CLS:PRINT at the start", "10 CLS:PRINT\n20 END\n", "", "", "L10:CLS:PRINT\nEND"},
      {"a statement beginning with a number", "10 PRINT\n20 20 PRINT\n", "", "", "PRINT\nL20:20 PRINT"},
      {"both on a target line", "10 A1: PRINT\n20 GOTO 10\n", "", "", "L10:A1: PRINT\nGOTO L10"},
      // Text that velprep's replacement would change
      {"XX inside a name", "10 MAXX=1\n", "1:6",
       "XX inside a name, which velprep takes for its marker and deletes; rename the variable"},
      {"xx in any letter case", "10 maxx=1\n", "1:6",
       "XX inside a name, which velprep takes for its marker and deletes; rename the variable"},
      {"XX in a string", "10 PRINT \"XX\"\n", "1:11",
       "XX in a string, which velprep takes for its marker and deletes; write it as \"X\"+\"X\""},
      {"XX in a remark", "10 REM XX\n", "1:8",
       "XX in a remark, which velprep takes for its marker and deletes; change the remark"},
      {"GOTO in a string", "10 PRINT \"GOTO 10\"\n", "1:11",
       "GOTO in a string, which velprep takes for a reference and replaces the word behind it; write it as "
       "\"GO\"+\"TO\""},
      {"GOSUB in a string", "10 PRINT \"GOSUB\"\n", "1:11",
       "GOSUB in a string, which velprep takes for a reference and replaces the word behind it; write it as "
       "\"GO\"+\"SUB\""},
      {"GOSUB in a remark", "10 REM GOSUB 10\n", "1:8",
       "GOSUB in a remark, which velprep takes for a reference and replaces the word behind it; change the remark"},
      {"GOTO inside a name", "10 XGOTO=1\n", "1:5",
       "GOTO inside a name, which velprep takes for a reference and replaces the word behind it; rename the variable"},
      // Lines that are no numbered lines
      {"no number", "10 PRINT\nPRINT\n", "2:1",
       "the line has no line number; every line of a numbered program begins with its number: number it or remove it"},
      {"empty line", "10 PRINT\n\n20 PRINT\n", "2:1",
       "an empty line, which velprep would keep as an empty statement; remove it"},
      {"number alone", "10 PRINT\n20\n", "2:1",
       "line 20 holds no statement, and its label would name the next one; write a statement (REM) behind the number "
       "or remove the line"},
      {"number and a blank", "10 \n", "1:1",
       "line 10 holds no statement, and its label would name the next one; write a statement (REM) behind the number "
       "or remove the line"},
      {"leading zero", "010 PRINT\n", "1:1", "line number 010 has a leading zero; write it as 10"},
      {"above 65535", "99999999999 PRINT\n", "1:1",
       "line number 99999999999 is above 65535, where no BASIC numbers a line; renumber the program below 30001"},
      {"carriage return", "10 PRINT\r1\n", "1:9", "a carriage return inside the line, which velprep drops; remove it"},
      {"control-Z", "10 PRINT\x1a\n", "1:9", "a control-Z byte, where velprep stops reading; remove it"},
      {"random bytes", std::string("\x93\x01\xff", 3), "1:1",
       "the line has no line number; every line of a numbered program begins with its number: number it or remove it"},
      {"nothing", "", "1:1", "the file holds no numbered line; nothing to import"},
  };
  for (const Refused& c : cases) {
    testing::TempDir dir;
    testing::WriteFileBytes(dir.File("old.bas"), c.numbered);
    const testing::BinaryRun run = testing::RunBinary(ImportBinary(), {"old.bas", "new.bas"}, dir.path());
    struct stat st {};
    const bool written = stat(dir.File("new.bas").c_str(), &st) == 0;
    const ImportResult result = ImportProgram(c.numbered, {});
    if (c.place.empty()) {
      EXPECT_EQ(0, run.exitStatus) << c.what << ": " << run.errors;
      EXPECT_EQ("", run.errors) << c.what;
      EXPECT_EQ(c.labelled, written ? testing::ReadFileBytes(dir.File("new.bas")) : "") << c.what;
      EXPECT_TRUE(result.byteForByte) << c.what;
      continue;
    }
    EXPECT_EQ(1, run.exitStatus) << c.what;
    EXPECT_EQ("", run.console) << c.what;
    const std::string first = run.errors.substr(0, run.errors.find('\n'));
    EXPECT_EQ("old.bas:" + std::string(c.place) + ": error: " + std::string(c.text), first) << c.what;
    EXPECT_EQ(run.errors.size() - std::string("old.bas: not imported; new.bas was not written\n").size(),
              run.errors.rfind("old.bas: not imported; new.bas was not written\n"))
        << c.what << ": " << run.errors;
    EXPECT_FALSE(written) << c.what;
    ASSERT_FALSE(result.refusals.empty()) << c.what;
    EXPECT_EQ(std::string(c.place),
              std::to_string(result.refusals.front().line) + ":" + std::to_string(result.refusals.front().column))
        << c.what;
    EXPECT_TRUE(result.labelled.empty()) << c.what;
  }
}

TEST(ImportTest, PrefixesThatVelprepWouldMisread) {
  EXPECT_EQ("", PrefixProblem("L"));
  EXPECT_EQ("", PrefixProblem("_LINE"));
  EXPECT_NE("", PrefixProblem(""));
  EXPECT_NE("", PrefixProblem("1L"));
  EXPECT_NE("", PrefixProblem("L-"));
  EXPECT_NE("", PrefixProblem("XXL"));
  EXPECT_NE("", PrefixProblem("MYGOTO"));
}

// ---- The program and its files

TEST(ImportProgramTest, WritesTheLabelledFileAndPrintsTheCommand) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("old.bas"), "10 PRINT\n20 GOTO 10\n");
  const testing::BinaryRun run = testing::RunBinary(ImportBinary(), {"old.bas", "new.bas"}, dir.path());
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ(
      "velprep new.bas OUTFILE -R -W -N10 -I10\n"
      "  gives old.bas back byte for byte, apart from its line ends (velprep writes CR LF)\n",
      run.console);
  EXPECT_EQ("L10:PRINT\nGOTO L10", testing::ReadFileBytes(dir.File("new.bas")));
}

TEST(ImportProgramTest, ARefusedProgramLeavesTheOutputAlone) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("old.bas"), "10 GOTO X\n");
  testing::WriteFileBytes(dir.File("new.bas"), "kept");
  const testing::BinaryRun run = testing::RunBinary(ImportBinary(), {"old.bas", "new.bas"}, dir.path());
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ("", run.console);
  EXPECT_EQ(
      "old.bas:1:9: error: a computed target after GOTO, which velprep cannot follow; write line numbers "
      "(ON ... GOTO with a list)\nold.bas: not imported; new.bas was not written\n",
      run.errors);
  EXPECT_EQ("kept", testing::ReadFileBytes(dir.File("new.bas")));
}

// A file of many bad lines is refused with its first 50 reasons and the count of the
// others; a program numbered past the limit gets one reason for all of those lines.
TEST(ImportProgramTest, ManyReasonsAreCutShort) {
  testing::TempDir dir;
  std::string unnumbered;
  for (int n = 0; n < 60; ++n) unnumbered.append("PRINT\n");
  testing::WriteFileBytes(dir.File("old.bas"), unnumbered);
  const testing::BinaryRun many = testing::RunBinary(ImportBinary(), {"old.bas", "new.bas"}, dir.path());
  EXPECT_EQ(1, many.exitStatus);
  const std::string reason =
      ":1: error: the line has no line number; every line of a numbered program begins with its number: number it "
      "or remove it\n";
  std::string want;
  for (int n = 1; n <= 50; ++n) want.append("old.bas:" + std::to_string(n) + reason);
  want.append("old.bas: 10 more reasons, not shown\nold.bas: not imported; new.bas was not written\n");
  EXPECT_EQ(want, many.errors);

  std::string high;
  for (int n = 1; n <= 100000; ++n) high.append(std::to_string(n * 10) + " PRINT\n");
  testing::WriteFileBytes(dir.File("old.bas"), high);
  const testing::BinaryRun numbered = testing::RunBinary(ImportBinary(), {"old.bas", "new.bas"}, dir.path());
  EXPECT_EQ(1, numbered.exitStatus);
  EXPECT_EQ(
      "old.bas:3001:1: error: line number 30010 is above 30000, the highest that velprep writes, and so are "
      "the 96999 lines numbered after it; renumber the program below 30001 first\n"
      "old.bas: not imported; new.bas was not written\n",
      numbered.errors);
  struct stat st {};
  EXPECT_NE(0, stat(dir.File("new.bas").c_str(), &st));
}

TEST(ImportProgramTest, RefusesTheInputAsOutputAndBadCommandLines) {
  testing::TempDir dir;
  testing::WriteFileBytes(dir.File("old.bas"), "10 PRINT\n");
  ASSERT_EQ(0, symlink("old.bas", dir.File("link.bas").c_str()));
  for (const std::string& output : {std::string("old.bas"), std::string("link.bas"), std::string("./old.bas")}) {
    const testing::BinaryRun run = testing::RunBinary(ImportBinary(), {"old.bas", output}, dir.path());
    EXPECT_EQ(2, run.exitStatus) << output;
    EXPECT_NE(std::string::npos, run.errors.find("is the numbered program itself")) << output;
  }
  EXPECT_EQ("10 PRINT\n", testing::ReadFileBytes(dir.File("old.bas")));

  const std::vector<std::vector<std::string>> bad = {{},
                                                     {"old.bas"},
                                                     {"old.bas", "a", "b"},
                                                     {"old.bas", "new.bas", "--what"},
                                                     {"old.bas", "new.bas", "--label-prefix=9"}};
  for (const std::vector<std::string>& args : bad) {
    const testing::BinaryRun run = testing::RunBinary(ImportBinary(), args, dir.path());
    EXPECT_EQ(2, run.exitStatus);
    EXPECT_NE(std::string::npos, run.errors.find("Usage: velprep-import NUMBERED LABELLED [options]"));
  }
  EXPECT_FALSE(
      testing::RunBinary(ImportBinary(), {"old.bas", "new.bas", "--label-prefix=9"}, dir.path()).errors.empty());
  const testing::BinaryRun missing = testing::RunBinary(ImportBinary(), {"none.bas", "new.bas"}, dir.path());
  EXPECT_EQ(2, missing.exitStatus);
  EXPECT_EQ("velprep-import: none.bas: No such file or directory\n", missing.errors);
  const testing::BinaryRun folder = testing::RunBinary(ImportBinary(), {".", "new.bas"}, dir.path());
  EXPECT_EQ(2, folder.exitStatus);
  struct stat st {};
  EXPECT_NE(0, stat(dir.File("new.bas").c_str(), &st));
}

}  // namespace
}  // namespace velprep::import
