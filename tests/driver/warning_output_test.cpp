// What velprep says on standard error about a program that converts but will not run as
// written, on the real binary: the warnings of a program saved with a byte order mark, and
// the standard output, output file and exit status that the warnings leave alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_support.h"

namespace velprep::testing {
namespace {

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
      "[-Wunreplaced]\n",
      run.errors);
}

// Which lines each set of warning switches writes, on one program with a default warning,
// a warning that is off by default and an error. The console and the output file are the
// same for all; only --warn=error changes the status.
TEST(WarningOutput, SwitchesChooseTheLines) {
  const std::string program = "START:  INPUT K\n        IF K = 0 THEN DONE\nSPARE:  GOTO START\nDONE:   GOTO NOWHERE\n";
  const std::string console =
      "Reading File...\nWriting Output File...\n**Error**  Label Not Found!  Input File Line # 4\nTotal Errors:  1\n";
  const std::string out = "100 INPUT K\r\n110 IF K = 0 THEN DONE\r\n120 GOTO 100\r\n130 GOTO NOWHERE\r\n"
                          "**Error**  Label Not Found!  Input File Line # 4\n";
  const std::string unreplaced =
      "in.bas:2:23: warning: label DONE after THEN is not replaced by a line number; write XX in front of it "
      "[-Wunreplaced]\n";
  const std::string unused = "in.bas:3:1: warning: label SPARE is defined but nothing refers to it [-Wunused-label]\n"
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
    EXPECT_EQ(c.errors, run.errors) << shown;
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

}  // namespace
}  // namespace velprep::testing
