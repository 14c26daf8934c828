// The frame every program runs in: --help and --version found the same way by each, and
// each program named by its own name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "program.h"
#include "support/test_support.h"
#include "version.h"

namespace velprep {
namespace {

TEST(ProgramFrame, FindsHelpAndVersion) {
  struct Case {
    std::vector<std::string> args;
    FrameRequest want;
  };
  const Case cases[] = {
      {{}, FrameRequest::kRun},
      {{"in.bas", "out.bas", "-R"}, FrameRequest::kRun},
      {{"--help"}, FrameRequest::kHelp},
      {{"--version"}, FrameRequest::kVersion},
      // Anywhere, whatever stands before it; the first of the two wins.
      {{"in.bas", "out.bas", "-Q", "--help"}, FrameRequest::kHelp},
      {{"in.bas", "--version"}, FrameRequest::kVersion},
      {{"--version", "--help"}, FrameRequest::kVersion},
      {{"--help", "--version"}, FrameRequest::kHelp},
      // Only the whole word: a value or a longer name is the program's own.
      {{"in.bas", "out.bas", "--version=2"}, FrameRequest::kRun},
      {{"in.bas", "out.bas", "--helpful"}, FrameRequest::kRun},
      // Behind a lone "--" the arguments belong to something else.
      {{"map", "--", "cmd", "--help"}, FrameRequest::kRun},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += "[" + a + "]";
    EXPECT_EQ(c.want, FindFrameRequest(c.args)) << shown;
  }
}

// Every program's --version names that program, and --help succeeds wherever it stands.
TEST(ProgramFrame, EachProgramNamesItself) {
  struct Program {
    const char* binary;
    const char* name;
  };
  const Program programs[] = {
      {VELPREP_BINARY, "velprep"},
      {VELPREP_UNSCRAMBLE_BINARY, "velprep-unscramble"},
      {VELPREP_WHERE_BINARY, "velprep-where"},
  };
  testing::TempDir dir;
  for (const Program& p : programs) {
    const testing::BinaryRun version = testing::RunBinary(p.binary, {"x", "--version"}, dir.path());
    EXPECT_EQ(0, version.exitStatus) << p.name;
    EXPECT_EQ(std::string(p.name).append(" ").append(kVersion).append("\n"), version.console) << p.name;
    EXPECT_EQ("", version.errors) << p.name;
    const testing::BinaryRun help = testing::RunBinary(p.binary, {"--bogus", "--help"}, dir.path());
    EXPECT_EQ(0, help.exitStatus) << p.name;
    EXPECT_NE(std::string::npos, help.console.find(p.name)) << p.name;
    EXPECT_EQ("", help.errors) << p.name;
  }
}

}  // namespace
}  // namespace velprep
