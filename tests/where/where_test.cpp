// velprep-where: the annotation of a target's log, its arguments, and the program run on
// real files.
#include "where.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "model/document.h"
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

TEST(WhereAnnotation, TheRewrittenFormReplacesTheNumberWithThePlaceAndItsLabel) {
  struct Case {
    std::string_view line;
    std::string_view want;
  };
  // 100 carries START; 230 and 300 come after it.
  constexpr Case kCases[] = {
      {"ERROR in line 230: Divide by 0.", "ERROR in game.bas:17 (after START): Divide by 0."},
      {"Program interrupted at line 100", "Program interrupted at game.bas:2 (START)"},
      {"ERROR 13 IN 100", "ERROR 13 IN game.bas:2 (START)"},
      {"Line # 300 failed", "game.bas:20 (after START), game.bas:31 (after START) failed"},
      {"IN 231 and LINE 2.5 stay", "IN 231 and LINE 2.5 stay"},
      {"230 at the start stays", "230 at the start stays"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, AnnotateLine(c.line, StatementIndex(SmallMap()), kDefaultWords, false, LogForm::kRewrite))
        << c.line;
  }
}

TEST(WhereArguments, ParsesOptionsAnywhereAndRefusesTheRest) {
  std::string error;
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
  // Behind the map, -- starts the command, whose arguments are its own.
  s = ParseWhereArguments({"--words=IN", "p.map", "--", "bwbasic", "--help", "--", "230"}, error);
  ASSERT_TRUE(s.has_value()) << error;
  EXPECT_EQ("p.map", s->mapPath);
  EXPECT_EQ((std::vector<std::string>{"bwbasic", "--help", "--", "230"}), s->command);
  EXPECT_TRUE(s->numbers.empty());

  struct Refused {
    std::vector<std::string> args;
    std::string error;
  };
  const Refused refused[] = {
      {{}, "no map given"},
      {{"p.map", "23x"}, "23x is not a line number"},
      {{"p.map", "-5"}, "-5 is not a line number"},
      {{"p.map", "--wrods=IN"}, "unknown option --wrods=IN"},
      {{"p.map", "--words=IN,L1NE"}, "--words: L1NE is not a word of letters"},
      {{"p.map", "--"}, "no command given after --"},
      {{"p.map", "230", "--", "bwbasic"}, "numbers and a command cannot be given together"},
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

TEST_F(WhereProgramTest, ReportsNumbersWithoutAStatement) {
  const velprep::testing::BinaryRun run = Where({map_, "999", "120"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(source_ + ":4:   GOTO START\n", run.console);
  EXPECT_EQ("velprep-where: 999: no statement has this number in " + map_ + "\n", run.errors);
}

// The source is checked by its content, whatever its time says: `cp -p` of an edited copy
// puts the old time back.
TEST_F(WhereProgramTest, ASourceChangedUnderItsOldTimeIsReportedWithStatusOne) {
  const auto written = std::filesystem::last_write_time(source_);
  WriteFileBytes(source_, "REM a new line\r\nSTART:\r\n  PRINT \"HI\"\r\n  X = 1/0\r\n  GOTO START\r\n");
  std::filesystem::last_write_time(source_, written);
  const std::string warning = "velprep-where: warning: " + source_ + " was changed after " + map_ +
                              " was written; run velprep again for a map that fits\n";

  velprep::testing::BinaryRun run = Where({map_, "110"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(source_ + ":3:   PRINT \"HI\"\n", run.console);  // the line is still shown
  EXPECT_EQ(warning + "velprep-where: " + source_ + ":2: holds no statement, but the map gives it statement 100\n",
            run.errors);

  WriteFileBytes(dir_.File("log.txt"), "ERROR in line 110\n");
  run = RunBinary("/bin/sh", {"-c", std::string(VELPREP_WHERE_BINARY) + " game.map < log.txt"}, dir_.path());
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ("ERROR in line 110 (" + source_ + ":3)\n", run.console);
  EXPECT_NE(std::string::npos, run.errors.find(" was changed after game.map was written")) << run.errors;

  // With a command, the command's status stands.
  run = Where({map_, "--", "/bin/sh", "-c", "echo ERROR in line 110; exit 4"});
  EXPECT_EQ(4, run.exitStatus);
  EXPECT_EQ("ERROR in " + source_ + ":3 (after START)\n", run.console);
  EXPECT_EQ(warning, run.errors.substr(0, warning.size()));

  // The source lost lines.
  WriteFileBytes(source_, "START:");
  run = Where({map_, "120"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(source_ + ":4:\n", run.console);
  EXPECT_EQ(warning + "velprep-where: " + source_ + " has no line 2\n", run.errors);
}

// A map of many files leads each number to the file its statement stands in, and tells a
// source whose bytes changed, whichever file it is.
TEST_F(WhereProgramTest, AMapOfManyFilesNamesEachStatementsFileAndChecksEveryFile) {
  const std::string library = dir_.File("lib.bas");
  const std::string libraryText = "REM sounds\r\nBEEP: PRINT CHR$(7)\r\n  RETURN\r\n";
  const std::string mainText = ReadFileBytes(source_);
  WriteFileBytes(library, libraryText);
  const auto sourceLine = [](std::size_t index, const std::string& path, const std::string& bytes) {
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(ContentHash(bytes)));
    return "file\t" + std::to_string(index) + "\t" + std::to_string(bytes.size()) + "\t" + hash + "\t" + path + "\n";
  };
  // The library's name is relative to the map's folder, as velprep found it from there;
  // from another folder it is found beside the map.
  const auto whereFromRoot = [&](const std::vector<std::string>& args) {
    return RunBinary(VELPREP_WHERE_BINARY, args, "/");
  };
  WriteFileBytes(map_, "velprep-map\t2\t" + source_ + "\n" + sourceLine(0, source_, mainText) +
                           sourceLine(1, "lib.bas", libraryText) +
                           "100\t0\t2\tSTART\n110\t1\t2\tBEEP\n120\t1\t3\t\n130\t0\t4\t\n");
  velprep::testing::BinaryRun run = whereFromRoot({map_, "110", "130", "120"});
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ(library + ":2: BEEP: PRINT CHR$(7)\n" + source_ + ":4:   GOTO START\n" + library + ":3:   RETURN\n",
            run.console);
  EXPECT_EQ("", run.errors);

  WriteFileBytes(dir_.File("log.txt"), "ERROR in line 120\n");
  run = RunBinary("/bin/sh", {"-c", std::string(VELPREP_WHERE_BINARY) + " game.map < log.txt"}, dir_.path());
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ("ERROR in line 120 (lib.bas:3)\n", run.console);

  // An edit inside one line of the library keeps every line where it was, but the bytes
  // are not those the map was written from; so does one of the same size.
  const std::string warning = "velprep-where: warning: " + library + " was changed after " + map_ +
                              " was written; run velprep again for a map that fits\n";
  WriteFileBytes(library, "REM sounds\r\nBEEP: PRINT CHR$(7);\r\n  RETURN\r\n");
  run = whereFromRoot({map_, "120"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(library + ":3:   RETURN\n", run.console);
  EXPECT_EQ(warning + "velprep-where: " + library + ": " + std::to_string(libraryText.size() + 1) +
                " bytes, but the map was written from " + std::to_string(libraryText.size()) + "\n",
            run.errors);
  WriteFileBytes(library, "REM SOUNDS\r\nBEEP: PRINT CHR$(7)\r\n  RETURN\r\n");
  run = whereFromRoot({map_, "100"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(source_ + ":2:   PRINT \"HI\"\n", run.console);
  EXPECT_EQ(warning + "velprep-where: " + library + ": not the bytes the map was written from\n", run.errors);

  // A library that is gone is named as the map names it.
  std::filesystem::remove(library);
  run = whereFromRoot({map_, "110"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ("lib.bas:2:\n", run.console);
  EXPECT_EQ("velprep-where: lib.bas: Could not be opened!\n", run.errors);
}

// Maps that velprep writes under each option fit their source; each edit that moves a
// statement or a label is found.
TEST_F(WhereProgramTest, CheckOfTheSourceAgainstMapsOfEveryOption) {
  const std::string program =
      "10 REM numbered\n"
      "START:\n"
      "\n"
      "  REM alone\n"
      "LOOP: X = X + 1 : REM count\n"
      "NEXT_:   \n"
      "  IF X < 3 THEN XX LOOP\n"
      "START: PRINT \"twice\"\n"
      "  GOTO START\n";
  WriteFileBytes(source_, program);
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"-R"}, {"-W"}, {"-R", "-W"}, {"-N1000", "-I5"}, {"-E"}}) {
    std::vector<std::string> args = {source_, dir_.File("out.bas"), "--map=" + map_};
    args.insert(args.end(), options.begin(), options.end());
    ASSERT_NE(2, velprep::testing::RunVelprepBinary(args, dir_.path()).exitStatus);
    std::ifstream mapStream(map_);
    std::string error;
    const std::optional<SourceMap> map = ReadSourceMap(mapStream, error);
    ASSERT_TRUE(map.has_value()) << error;
    EXPECT_EQ("", CheckSource(source_, *map, {}).problem) << options.size();

    struct Edit {
      std::string from;
      std::string to;
    };
    const Edit edits[] = {
        {"LOOP:", "LOOPS:"},            // a label renamed
        {"START:\n", "START:\nY=1\n"},  // a statement put in
        {"10 REM numbered\n", ""},      // a line taken out
    };
    for (const Edit& edit : edits) {
      std::string changed = program;
      changed.replace(changed.find(edit.from), edit.from.size(), edit.to);
      WriteFileBytes(source_, changed);
      EXPECT_NE("", CheckSource(source_, *map, {}).problem) << edit.to;
    }
    WriteFileBytes(source_, program);
  }
}

// No false alarm: the map of any program, under any options, fits the source it was
// written from. Programs are drawn from lines that touch every rule of the read pass.
TEST_F(WhereProgramTest, MapsOfRandomProgramsFitTheirSource) {
  const std::string_view pieces[] = {
      "START:",           "LOOP:",       "A1:",       "_X:",       "  PRINT 1",    "X=1 REM hi",
      "REM only",         "  REM only2", "L2: REM x", "",          "   ",          "\t",
      "N: \t ",           "20 PRINT 2",  "30",        "40 ",       "GOTO START",   "B: GOSUB LOOP",
      "C:D: PRINT",       "E :PRINT",    "rem lower", "F: REMARK", "\"Q\": PRINT", "G:",
      "G: PRINT \"dup\"", "\x1a",        "X\rY",
  };
  struct Options {
    std::uint16_t bits;
    std::int16_t start;
    std::int16_t step;
  };
  // Plain, -R, -W, -R -W, -N1000 -I3, -W -N7.
  const Options optionSets[] = {
      {kDefaultOptions, 100, 10},
      {OptCompactSpace, 100, 10},
      {OptDropRem, 100, 10},
      {0, 100, 10},
      {kDefaultOptions | OptAutoNumber, 1000, 3},
      {OptDropRem | OptAutoNumber, 7, 10},
  };
  std::mt19937 random(20261231);
  for (int program = 0; program < 300; ++program) {
    std::string text;
    const std::string_view lineEnd = random() % 2 == 0 ? "\n" : "\r\n";
    for (std::size_t n = random() % 25; n > 0; --n) text.append(pieces[random() % std::size(pieces)]).append(lineEnd);
    WriteFileBytes(source_, text);
    const Options& options = optionSets[random() % std::size(optionSets)];
    VelBasicDocument document(options.bits, options.start, options.step);
    std::istringstream in(text);
    std::ostringstream out;
    Reporter quiet;
    RunPasses(document, in, out, quiet);
    EXPECT_EQ("", CheckSource(source_, BuildSourceMap(document, source_), {}).problem)
        << "options " << options.bits << ", source:\n"
        << text;
  }
}

TEST_F(WhereProgramTest, ASourceThatIsADeviceIsNotRead) {
  WriteFileBytes(map_, "velprep-map\t1\t/dev/zero\n100\t2\tSTART\n");
  const velprep::testing::BinaryRun run = Where({map_, "100"});
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ("/dev/zero:2:\n", run.console);
  EXPECT_EQ("velprep-where: /dev/zero: not a regular file; its lines cannot be read\n", run.errors);
}

TEST_F(WhereProgramTest, ASourceNameIsTriedFromTheMapsFolder) {
  // velprep ran in the source's folder: the map names game.bas.
  WriteFileBytes(map_, "velprep-map\t1\tgame.bas\n100\t2\tSTART\n110\t3\t\n120\t4\t\n");
  const std::string elsewhere = dir_.File("elsewhere");
  std::filesystem::create_directory(elsewhere);
  const velprep::testing::BinaryRun run = RunBinary(VELPREP_WHERE_BINARY, {"../game.map", "110"}, elsewhere);
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ("../game.bas:3:   X = 1/0\n", run.console);
  EXPECT_EQ("", run.errors);
}

TEST_F(WhereProgramTest, RunsACommandAndRewritesItsLineNumbers) {
  struct Case {
    std::vector<std::string> command;
    int status;
    std::string console;
    std::string errors;
  };
  const std::string at3 = source_ + ":3 (after START)";
  const Case cases[] = {
      // Both streams, a last line without a line feed, the command's status.
      {{"/bin/sh", "-c",
        "echo 'ERROR in line 110: Divide by 0.'; echo 'Break at line 100' >&2; printf 'in 120'; exit 3"},
       3,
       "ERROR in " + at3 + ": Divide by 0.\nin " + source_ + ":4 (after START)",
       "Break at " + source_ + ":2 (START)\n"},
      // Arguments reach the program as they are, without a shell.
      {{"printf", "%s|", "a b", "$HOME", "*"}, 0, "a b|$HOME|*|", ""},
      // Numbers that name no statement, and a number at the start of a line, stay.
      {{"echo", "110 IN 999"}, 0, "110 IN 999\n", ""},
      {{"/bin/sh", "-c", "kill -TERM $$"}, 128 + 15, "", ""},
      {{"velprep-where-no-such-program"},
       127,
       "",
       "velprep-where: velprep-where-no-such-program: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {map_, "--"};
    args.insert(args.end(), c.command.begin(), c.command.end());
    const velprep::testing::BinaryRun run = Where(args);
    EXPECT_EQ(c.status, run.exitStatus) << c.command[0];
    EXPECT_EQ(c.console, run.console) << c.command[0];
    EXPECT_EQ(c.errors, run.errors) << c.command[0];
  }
}

TEST_F(WhereProgramTest, AFullStandardOutputIsStatusTwo) {
  for (const std::string& command : {std::string(VELPREP_WHERE_BINARY) + " game.map 110 >/dev/full",
                                     "echo IN 110 | " + std::string(VELPREP_WHERE_BINARY) + " game.map >/dev/full",
                                     std::string(VELPREP_WHERE_BINARY) + " game.map -- echo AT 110 >/dev/full"}) {
    const velprep::testing::BinaryRun run = RunBinary("/bin/sh", {"-c", command}, dir_.path());
    EXPECT_EQ(2, run.exitStatus) << command;
    EXPECT_EQ("velprep-where: standard output: No space left on device\n", run.errors) << command;
  }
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
