// What velprep says on standard error about a program that converts but will not run as
// written, on the real binary: the warnings of a program saved with a byte order mark, and
// the standard output, output file and exit status that the warnings leave alone.
#include <gtest/gtest.h>

#include <string>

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

}  // namespace
}  // namespace velprep::testing
