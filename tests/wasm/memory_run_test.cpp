// The run in memory of the WebAssembly build against the real binary: the same exit
// status, standard output, standard error, output bytes and map, on the examples and on
// inputs that are not plain text, under a table of command lines. The module itself is
// compared the same way under Node (tests/browser).
#include "memory_run.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velprep {
namespace {

using testing::ReadFileBytes;
using testing::RunVelprepBinary;
using testing::TempDir;
using testing::WriteFileBytes;

// Runs `options` on `input`, named `name`, both ways, and compares every part.
void ExpectSameAsBinary(const std::string& name, const std::string& input, const std::vector<std::string>& options) {
  TempDir dir;
  WriteFileBytes(dir.File(name), input);
  std::vector<std::string> args = {name, name + ".out"};
  args.insert(args.end(), options.begin(), options.end());
  const testing::BinaryRun binary = RunVelprepBinary(args, dir.path());
  const MemoryRun memory = RunInMemory(args, input);
  std::string what = name;
  for (const std::string& option : options) what += " " + option;
  SCOPED_TRACE(what);
  EXPECT_EQ(memory.status, binary.exitStatus);
  EXPECT_EQ(memory.console, binary.console);
  EXPECT_EQ(memory.errors, binary.errors);
  const bool written = std::filesystem::exists(dir.File(name + ".out"));
  EXPECT_EQ(memory.output, written ? ReadFileBytes(dir.File(name + ".out")) : "");
  if (std::filesystem::exists(dir.File(name + ".map"))) {
    EXPECT_EQ(memory.map, ReadFileBytes(dir.File(name + ".map")));
  }
}

const std::vector<std::vector<std::string>> kCommandLines = {
    {},
    {"-R", "-W"},
    {"-N1000", "-I5"},
    {"--warn"},
    {"--warn=no-unused-label", "--warn=error", "--stats"},
    {"--all-targets", "--warn"},
    {"--map=NAME.map"},
    {"--map=NAME"},
    {"-Q"},
    {"--help"},
    {"--version"},
};

TEST(MemoryRunTest, AnswersAsTheCommandLineOnTheExamples) {
  const std::filesystem::path examples = std::filesystem::path(VELPREP_SOURCE_DIR) / "examples";
  std::size_t programs = 0;
  for (const auto& entry : std::filesystem::directory_iterator(examples)) {
    if (entry.path().extension() != ".bas") continue;
    ++programs;
    const std::string name = entry.path().filename().string();
    for (std::vector<std::string> options : kCommandLines) {
      for (std::string& option : options) {
        if (const std::size_t at = option.find("NAME"); at != std::string::npos) option.replace(at, 4, name);
      }
      ExpectSameAsBinary(name, ReadFileBytes(entry.path().string()), options);
    }
  }
  EXPECT_GE(programs, 5u);
}

TEST(MemoryRunTest, AnswersAsTheCommandLineOnInputsThatAreNotPlainText) {
  const std::vector<std::string> inputs = {
      "",
      std::string("10 PRINT \"A\0B\"\r\n GOTO X\x01\r\n", 24),
      "START: PRINT \"CAF\xc9\"\r\n  GOTO START\r\n  GOTO NOWHERE\n",
      "L: PRINT 1\rGOTO L\x1aGOTO AFTER_THE_END\n",
      "\xef\xbb\xbfL: GOTO L\n",
      std::string(5000, 'X'),
  };
  for (const std::string& input : inputs) {
    for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--warn"}, {"-W", "-R", "--stats"}}) {
      ExpectSameAsBinary("odd.bas", input, options);
    }
  }
}

// The structured places say what the --warn lines say.
TEST(MemoryRunTest, PlacesAreTheLocatedLines) {
  const std::string input = ReadFileBytes(std::string(VELPREP_SOURCE_DIR) + "/examples/diagnostics.bas");
  const MemoryRun run = RunInMemory({"d.bas", "d.out", "--warn", "--caret=no"}, input);
  std::string lines;
  for (const RunPlace& place : run.places) {
    lines += "d.bas:" + std::to_string(place.line) + ":" + std::to_string(place.column) +
             (place.warning ? ": warning: " : ": error: ") + place.text +
             (place.warning ? " [-W" + place.name + "]" : "") + "\n";
  }
  EXPECT_EQ(lines, run.errors);
  EXPECT_EQ(
      PlacesJson({{7, 26, false, "", "Label \"X\"\t\xff"}}),
      "[{\"line\":7,\"column\":26,\"warning\":false,\"name\":\"\",\"text\":\"Label \\\"X\\\"\\u0009\xef\xbf\xbd\"}]");
}

// Without --warn the errors are placed all the same, and no warning is.
TEST(MemoryRunTest, ErrorsArePlacedWithoutWarn) {
  const MemoryRun run = RunInMemory({"p.bas", "p.out"}, "UNUSED: PRINT 1\n GOTO NOWHERE\n");
  ASSERT_EQ(run.places.size(), 1u);
  EXPECT_EQ(run.places[0].line, 2u);
  EXPECT_FALSE(run.places[0].warning);
  EXPECT_EQ(run.errors, "");
}

}  // namespace
}  // namespace velprep
