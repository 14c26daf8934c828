// What velprep says on standard error about a program that converts but will not run as
// written, on the real binary: the warnings of a program saved with a byte order mark, and
// the standard output, output file and exit status that the warnings leave alone; the
// source line and caret under each located line, and the colours.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "checks/warning_check.h"
#include "console_reporter.h"
#include "located.h"
#include "model/document.h"
#include "support/test_support.h"

namespace velprep::testing {
namespace {

// m.bas including lib.bas, run with directives and every warning, without caret lines.
BinaryRun RunMainAndLibrary(const TempDir& dir, std::string_view main, std::string_view library) {
  WriteFileBytes(dir.File("m.bas"), std::string(main));
  WriteFileBytes(dir.File("lib.bas"), std::string(library));
  return RunVelprepBinary({"m.bas", "m.out", "--directives", "--warn", "--caret=no"}, dir.path());
}

TEST(WarningOutput, ProgramSavedWithAByteOrderMark) {
  // The mark is not part of the first label, is not copied to the output, and the
  // columns of the first line count from the byte behind it.
  TempDir dir;
  WriteFileBytes(dir.File("in.bas"), "\xEF\xBB\xBFSTART:  IF A THEN START\r\n        GOTO START\r\n");
  const BinaryRun run = RunVelprepBinary({"in.bas", "out.bas", "--warn"}, dir.path());
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ("Reading File...\nWriting Output File...\nTotal Errors:  0\n", run.console);
  EXPECT_EQ("100 IF A THEN START\r\n110 GOTO 100\r\n", ReadFileBytes(dir.File("out.bas")));
  EXPECT_EQ(
      "in.bas:1:19: warning: label START after THEN is not replaced by a line number; write XX in front of it "
      "[-Wunreplaced]\n"
      "    1 | START:  IF A THEN START\n"
      "      |                   ^~~~~\n",
      run.errors);
}

// A label not found in a statement of an included file: the console's and the output
// file's diagnostic end with " in PATH", the located line and its caret name the included
// file and its own line, and velprep-where leads the statement's number to that line.
TEST(WarningOutput, ALabelNotFoundInAnIncludedFileIsNamedByItsFileAndLine) {
  TempDir dir;
  WriteFileBytes(dir.File("prog.bas"), "START: GOSUB TONE\n#include \"lib/snd.bas\"\nGOTO START\n");
  std::filesystem::create_directory(dir.File("lib"));
  WriteFileBytes(dir.File("lib/snd.bas"), "REM sounds\r\nTONE: PRINT X\r\n  GOTO NOWHERE\r\n  RETURN\r\n");
  const std::string diagnostic = "**Error**  Label Not Found!  Input File Line # 3 in lib/snd.bas\n";
  const BinaryRun run = RunVelprepBinary({"prog.bas", "out.bas", "--directives", "--warn", "--map=p.map"}, dir.path());
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ("Reading File...\nWriting Output File...\n" + diagnostic + "Total Errors:  1\n", run.console);
  EXPECT_EQ("100 GOSUB 110\r\n110 PRINT X\r\n120 GOTO NOWHERE\r\n" + diagnostic + "130 RETURN\r\n140 GOTO 100\r\n",
            ReadFileBytes(dir.File("out.bas")));
  EXPECT_EQ(
      "lib/snd.bas:3:8: error: Label Not Found: NOWHERE\n"
      "    3 |   GOTO NOWHERE\n"
      "      |        ^~~~~~~\n",
      run.errors);
  const BinaryRun where = RunBinary(VELPREP_WHERE_BINARY, {"p.map", "120"}, dir.path());
  EXPECT_EQ(0, where.exitStatus) << where.errors;
  EXPECT_EQ("lib/snd.bas:3:   GOTO NOWHERE\n", where.console);
}

// A label defined again in an included file: the console's line names that file, and the
// located line names the file of the first definition when it is another (the library's
// unused AGAIN is no warning under --warn alone).
TEST(WarningOutput, ALabelDefinedAgainInAnIncludedFileNamesBothFiles) {
  TempDir dir;
  const BinaryRun run = RunMainAndLibrary(dir, "START: PRINT 1\n#include \"lib.bas\"\nGOTO START\n",
                                          "REM lib\nSTART: PRINT 2\nAGAIN: PRINT 3\nAGAIN: PRINT 4\n");
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(
      "Reading File...\n"
      "**Error**  Duplicate Label Found!  Input File Line # 2 in lib.bas\n"
      "**Error**  Duplicate Label Found!  Input File Line # 4 in lib.bas\n"
      "Writing Output File...\nTotal Errors:  0\n",
      run.console);
  EXPECT_EQ(
      "lib.bas:2:1: error: Duplicate Label Found: START, first defined on line 1 of m.bas\n"
      "lib.bas:4:1: error: Duplicate Label Found: AGAIN, first defined on line 3\n",
      run.errors);
}

// One finding at one place of two files is two located lines, each naming its file.
TEST(WarningOutput, TheSameFindingInTwoFilesNamesEach) {
  TempDir dir;
  const BinaryRun run = RunMainAndLibrary(dir, "  GOTO NOWHERE\n#include \"lib.bas\"\n", "  GOTO NOWHERE\n");
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_EQ(
      "m.bas:1:8: error: Label Not Found: NOWHERE\n"
      "lib.bas:1:8: error: Label Not Found: NOWHERE\n",
      run.errors);
}

// An unused label of an included library is reported only when the warning is asked for
// by its name; the input's are reported under --warn too.
TEST(WarningOutput, UnusedLabelsOfAnIncludedFileOnlyWhenAskedForByName) {
  TempDir dir;
  WriteFileBytes(dir.File("prog.bas"), "START: GOSUB TONE\n#include \"snd.bas\"\nSPARE: GOTO START\n");
  WriteFileBytes(dir.File("snd.bas"), "TONE: PRINT X\nRETURN\nNOISE: PRINT Y\nRETURN\n");
  const std::string input = "prog.bas:3:1: warning: label SPARE is defined but nothing refers to it [-Wunused-label]\n";
  const std::string library =
      "snd.bas:3:1: warning: label NOISE is defined but nothing refers to it [-Wunused-label]\n";
  struct Case {
    std::vector<std::string> options;
    std::string errors;
  };
  const Case cases[] = {
      {{}, ""},
      {{"--warn"}, input},
      {{"--warn=unused-label"}, input + library},
      {{"--warn", "--warn=unused-label"}, input + library},
      {{"--warn=unused-label", "--warn"}, input + library},
      {{"--warn=unused-label", "--warn=no-unused-label"}, ""},
      {{"--warn=unused-label", "--warn=none", "--warn"}, input},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"prog.bas", "out.bas", "--directives", "--caret=no"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BinaryRun run = RunVelprepBinary(args, dir.path());
    EXPECT_EQ(0, run.exitStatus) << c.options.size();
    EXPECT_EQ(c.errors, run.errors) << (c.options.empty() ? "" : c.options.back());
  }
}

// Which lines each set of warning switches writes, on one program with a default warning,
// a warning that is off by default and an error. The console and the output file are the
// same for all; only --warn=error changes the status.
// A statement that stands in an included file: its console and output-file diagnostics end
// with " in PATH", and its located lines name that file and its line there.
class OneLibrary : public SourceProvider {
 public:
  IncludedSource Read(std::string_view name, std::string_view) override {
    IncludedSource found;
    if (name != "lib/snd.bas") return found;
    found.outcome = IncludedSource::Outcome::kRead;
    found.path = "lib/snd.bas";
    found.bytes = "REM sounds\nREM\nTONE: PRINT X\n  GOTO NOWHERE\n";
    return found;
  }
};

TEST(WarningOutput, AStatementOfAnIncludedFileIsNamedByItsFile) {
  VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
  OneLibrary library;
  document.sources[0].path = "prog.bas";
  document.directives.on = true;
  document.directives.provider = &library;
  std::ostringstream console;
  ConsoleReporter consoleReporter(console, true, &document.sources);
  WarningCheck check(consoleReporter, document);
  std::istringstream in("START: GOSUB TONE\nGOTO START\n#include \"lib/snd.bas\"\n");
  document.ReadSource(in, check);
  ASSERT_EQ(2u, document.sources.size());
  std::ostringstream out;
  document.WriteOutput(out, check);
  EXPECT_EQ("**Error**  Label Not Found!  Input File Line # 4 in lib/snd.bas\nTotal Errors:  1\n", console.str());
  EXPECT_EQ(
      "100 GOSUB 120\r\n110 GOTO 100\r\n120 PRINT X\r\n130 GOTO NOWHERE\r\n"
      "**Error**  Label Not Found!  Input File Line # 4 in lib/snd.bas\n",
      out.str());
  std::string located;
  PutLocatedLines(check, {}, "prog.bas", [&](const std::string& line) { located.append(line).append("\n"); },
                  {true, false, false, false});
  EXPECT_EQ("lib/snd.bas:4:8: error: Label Not Found: NOWHERE\n", located);
}

TEST(WarningOutput, SwitchesChooseTheLines) {
  const std::string program = "START:  INPUT K\n        IF K = 0 THEN DONE\nSPARE:  GOTO START\nDONE:   GOTO NOWHERE\n";
  const std::string console =
      "Reading File...\nWriting Output File...\n**Error**  Label Not Found!  Input File Line # 4\nTotal Errors:  1\n";
  const std::string out =
      "100 INPUT K\r\n110 IF K = 0 THEN DONE\r\n120 GOTO 100\r\n130 GOTO NOWHERE\r\n"
      "**Error**  Label Not Found!  Input File Line # 4\n";
  const std::string unreplaced =
      "in.bas:2:23: warning: label DONE after THEN is not replaced by a line number; write XX in front of it "
      "[-Wunreplaced]\n";
  const std::string unused =
      "in.bas:3:1: warning: label SPARE is defined but nothing refers to it [-Wunused-label]\n"
      "in.bas:4:1: warning: label DONE is defined but nothing refers to it [-Wunused-label]\n";
  const std::string error = "in.bas:4:14: error: Label Not Found: NOWHERE\n";
  struct Case {
    std::vector<std::string> options;
    std::string errors;
  };
  const Case cases[] = {
      {{}, unreplaced},
      {{"--warn"}, unreplaced + unused + error},
      {{"--warn=unused-label"}, unreplaced + unused},
      {{"--warn=no-unreplaced"}, ""},
      {{"--warn=none"}, ""},
      {{"--warn=none", "--warn=unreplaced"}, unreplaced},
      {{"--warn=error"},
       "in.bas:2:23: error: label DONE after THEN is not replaced by a line number; write XX in front of it "
       "[-Werror=unreplaced]\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir.File("in.bas"), program);
    std::vector<std::string> args = {"in.bas", "out.bas"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const BinaryRun run = RunVelprepBinary(args, dir.path());
    const std::string shown = c.options.empty() ? "no option" : c.options[0];
    EXPECT_EQ(c.errors, WithoutCaretLines(run.errors)) << shown;
    EXPECT_EQ(console, run.console) << shown;
    EXPECT_EQ(out, ReadFileBytes(dir.File("out.bas"))) << shown;
    EXPECT_EQ(1, run.exitStatus) << shown;  // the error counts, with or without warnings
  }
  // A program without errors: a default warning leaves the status 0, --warn=error makes it 1.
  TempDir dir;
  WriteFileBytes(dir.File("in.bas"), "START:  INPUT K\n        IF K = 0 THEN START\n");
  EXPECT_EQ(0, RunVelprepBinary({"in.bas", "out.bas"}, dir.path()).exitStatus);
  EXPECT_EQ(1, RunVelprepBinary({"in.bas", "out.bas", "--warn=error"}, dir.path()).exitStatus);
  EXPECT_EQ(0, RunVelprepBinary({"in.bas", "out.bas", "--warn=error", "--warn=none"}, dir.path()).exitStatus);
}

// The two lines under a located line: the window of a long line, tabs and UTF-8 under
// the caret, an underline cut at the window's end.
TEST(WarningOutput, CaretLinesStandUnderThePlace) {
  const std::string longLine = std::string(300, 'A') + " GOTO X";  // X at column 307
  struct Case {
    const char* what;
    std::string line;
    std::uint64_t number;
    std::size_t column;
    std::size_t length;
    std::string text;
    std::string marks;
  };
  const Case cases[] = {
      {"a word underlined", "  GOTO NOWHERE", 7, 8, 7, "    7 |   GOTO NOWHERE", "      |        ^~~~~~~"},
      {"a place alone", "GOTO", 1, 5, 0, "    1 | GOTO", "      |     ^"},
      {"a tab stays a tab", "\tIF A THEN B", 12, 12, 1, "   12 | \tIF A THEN B", "      | \t          ^"},
      {"a UTF-8 letter takes one place", "PRINT \"\xc3\xa9\xc3\xa9\" : GOTO L", 3, 19, 1,
       "    3 | PRINT \"\xc3\xa9\xc3\xa9\" : GOTO L", "      |                 ^"},
      {"a wide number widens the gutter", "L: GOTO L", 1234567, 9, 1, "1234567 | L: GOTO L", "        |         ^"},
      {"the end of a long line", longLine, 1, 307, 1, "    1 | ..." + longLine.substr(longLine.size() - 157),
       "      | " + std::string(3 + 157 - 1, ' ') + "^"},
      {"the start of a long line", longLine, 1, 2, 500, "    1 | " + longLine.substr(0, 157) + "...",
       "      |  ^" + std::string(155, '~')},
      {"the middle of a long line", std::string(400, 'B'), 1, 201, 1, "    1 | ..." + std::string(154, 'B') + "...",
       "      | " + std::string(3 + 77, ' ') + "^"},
  };
  for (const Case& c : cases) {
    const std::array<std::string, 2> lines = CaretLines(c.line, c.number, c.column, c.length);
    EXPECT_EQ(c.text, lines[0]) << c.what;
    EXPECT_EQ(c.marks, lines[1]) << c.what;
    EXPECT_LE(lines[0].size(), std::string("    1 | ").size() + kCaretWindow) << c.what;
  }
  // A window never cuts a UTF-8 character: a line of two-byte letters, cut on both sides.
  std::string letters;
  for (int i = 0; i < 200; ++i) letters.append("\xc3\xa9");
  const std::array<std::string, 2> cut = CaretLines(letters, 1, 201, 2);
  const std::string shown = cut[0].substr(std::string("    1 | ...").size());
  ASSERT_GE(shown.size(), 3u);
  EXPECT_EQ("...", shown.substr(shown.size() - 3));
  EXPECT_EQ(0u, (shown.size() - 3) % 2) << "a letter cut in two";
  EXPECT_EQ('\xc3', shown[0]);
  EXPECT_NE(std::string::npos, cut[1].find('^'));
}

// The run: the caret lines by default, none with --caret=no; a line of a million bytes
// is shown as its window; colour only when asked for, whatever NO_COLOR says then.
TEST(WarningOutput, CaretsAndColoursOfARun) {
  TempDir dir;
  std::string program = "START:  INPUT K\n        IF K = 0 THEN START\n";
  program.append("  PRINT \"").append(1000000, 'A').append("\" : IF K THEN START\n");
  WriteFileBytes(dir.File("in.bas"), program);
  const std::string first =
      "in.bas:2:23: warning: label START after THEN is not replaced by a line number; write XX in front of it "
      "[-Wunreplaced]\n";
  const BinaryRun plain = RunVelprepBinary({"in.bas", "out.bas"}, dir.path());
  ASSERT_EQ(1, plain.exitStatus);  // the long line is over the limit of a statement
  EXPECT_EQ(
      0u, plain.errors.rfind(first + "    2 |         IF K = 0 THEN START\n      |                       ^~~~~\n", 0));
  EXPECT_LT(plain.errors.size(), 1000u) << "the long line is printed whole";
  EXPECT_NE(std::string::npos,
            plain.errors.find("    3 | ..." + std::string(157 - 19, 'A') + "\" : IF K THEN START\n"));
  EXPECT_EQ(std::string::npos, plain.errors.find('\x1b'));

  const BinaryRun noCarets = RunVelprepBinary({"in.bas", "out.bas", "--caret=no"}, dir.path());
  EXPECT_EQ(std::string::npos, noCarets.errors.find(" | ")) << noCarets.errors;
  EXPECT_EQ(WithoutCaretLines(plain.errors), noCarets.errors);
  EXPECT_EQ(plain.console, noCarets.console);

  const BinaryRun never = RunVelprepBinary({"in.bas", "out.bas", "--color=never"}, dir.path());
  EXPECT_EQ(plain.errors, never.errors);
  const BinaryRun always = RunBinary(
      "/bin/sh", {"-c", std::string("NO_COLOR=1 '") + VELPREP_BINARY + "' in.bas out.bas --color=always"}, dir.path());
  EXPECT_EQ(0u, always.errors.rfind("\x1b[1min.bas:2:23:\x1b[0m \x1b[1;35mwarning:\x1b[0m label START", 0))
      << always.errors;
  EXPECT_NE(std::string::npos, always.errors.find("[\x1b[1;35m-Wunreplaced\x1b[0m]"));
  EXPECT_NE(std::string::npos, always.errors.find("|                       \x1b[1;32m^~~~~\x1b[0m\n"));
  const BinaryRun error = RunVelprepBinary({"in.bas", "out.bas", "--color=always", "--warn=error"}, dir.path());
  EXPECT_NE(std::string::npos, error.errors.find("\x1b[1;31merror:\x1b[0m label START"));
  EXPECT_NE(std::string::npos, error.errors.find("[\x1b[1;31m-Werror=unreplaced\x1b[0m]"));
  EXPECT_EQ(ReadFileBytes(dir.File("out.bas")), [&] {
    RunVelprepBinary({"in.bas", "out.bas"}, dir.path());
    return ReadFileBytes(dir.File("out.bas"));
  }());

  const BinaryRun refused = RunVelprepBinary({"in.bas", "out.bas", "--color=sometimes"}, dir.path());
  EXPECT_EQ(2, refused.exitStatus);
  EXPECT_NE(std::string::npos, refused.errors.find("--color=sometimes"));
}

// --color=auto on a terminal: coloured, unless NO_COLOR is set to a text; an empty
// NO_COLOR counts as unset. The terminal is the one script(1) opens.
TEST(WarningOutput, ColourOnATerminalUnlessNoColour) {
  if (RunBinary("/bin/sh", {"-c", "command -v script"}, "/").exitStatus != 0) GTEST_SKIP() << "script is not installed";
  TempDir dir;
  WriteFileBytes(dir.File("in.bas"), "S: PRINT\n  IF A THEN S\n");
  const auto onTerminal = [&](const std::string& environment, const std::string& options) {
    const std::string command = std::string("'") + VELPREP_BINARY + "' in.bas out.bas" + options;
    return RunBinary("/bin/sh", {"-c", environment + " script -qec \"" + command + "\" /dev/null"}, dir.path()).console;
  };
  const std::string coloured = "\x1b[1min.bas:2:13:\x1b[0m \x1b[1;35mwarning:\x1b[0m";
  EXPECT_NE(std::string::npos, onTerminal("", "").find(coloured));
  EXPECT_NE(std::string::npos, onTerminal("NO_COLOR=", "").find(coloured));
  const std::string plain = onTerminal("NO_COLOR=1", "");
  EXPECT_NE(std::string::npos, plain.find("in.bas:2:13: warning:")) << plain;
  EXPECT_EQ(std::string::npos, plain.find('\x1b')) << plain;
  EXPECT_EQ(std::string::npos, onTerminal("", " --color=never").find('\x1b'));
  EXPECT_NE(std::string::npos, onTerminal("NO_COLOR=1", " --color=always").find(coloured));
}

}  // namespace
}  // namespace velprep::testing
