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
    lines += place.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column) +
             (place.warning ? ": warning: " : ": error: ") + place.text +
             (place.warning ? " [-W" + place.name + "]" : "") + "\n";
  }
  EXPECT_EQ(lines, run.errors);
  EXPECT_EQ(PlacesJson({{"d.bas", 7, 26, false, "", "Label \"X\"\t\xff"}}),
            "[{\"file\":\"d.bas\",\"line\":7,\"column\":26,\"warning\":false,\"name\":\"\",\"text\":\"Label "
            "\\\"X\\\"\\u0009\xef\xbf\xbd\"}]");
}

// A program of many files: the files in memory answer the #include lines as the same
// files on the disk answer the command line's, in the including file's folder and in each
// --include-dir; the places name the file they stand in.
TEST(MemoryRunTest, FilesInMemoryAreIncludedAsFilesOnTheDisk) {
  const std::vector<MemoryFile> files = {
      {"lib/screen.bas", "#include \"colours.bas\"\nTITLE:  PRINT \"TITLE\"\n        GOTO NOWHERE\n"},
      {"lib/colours.bas", "UNUSED: PRINT \"COLOURS\"\n"},
      {"sound.bas", "CHIME:  PRINT CHR$(7);\n        RETURN\n"},
      {"out.bas", "old output\n"},
  };
  const std::string input =
      "START:  GOSUB TITLE\n"
      "#include \"sound.bas\"\n"
      "#include \"screen.bas\"\n"
      "#include \"missing.bas\"\n"
      "#include \"out.bas\"\n"
      "#include \"main.bas\"\n";
  TempDir dir;
  std::filesystem::create_directory(dir.File("lib"));
  for (const MemoryFile& file : files) WriteFileBytes(dir.File(file.path), file.bytes);
  WriteFileBytes(dir.File("main.bas"), input);
  for (const std::vector<std::string>& options : {std::vector<std::string>{"--include-dir=lib"},
                                                  {"--include-dir=./lib/", "--warn=unused-label", "--warn"},
                                                  {"--directives"},
                                                  {"--include-dir=lib", "--map=p.map"},
                                                  {}}) {
    std::vector<std::string> args = {"main.bas", "out.bas"};
    args.insert(args.end(), options.begin(), options.end());
    SCOPED_TRACE(options.empty() ? "no option" : options.front());
    WriteFileBytes(dir.File("out.bas"), "old output\n");
    const testing::BinaryRun binary = RunVelprepBinary(args, dir.path());
    const MemoryRun memory = RunInMemory(args, input, files);
    EXPECT_EQ(memory.status, binary.exitStatus);
    EXPECT_EQ(memory.console, binary.console);
    EXPECT_EQ(memory.errors, binary.errors);
    EXPECT_EQ(memory.output, ReadFileBytes(dir.File("out.bas")));
    if (std::filesystem::exists(dir.File("p.map"))) {
      EXPECT_EQ(memory.map, ReadFileBytes(dir.File("p.map")));
      std::filesystem::remove(dir.File("p.map"));
    }
  }
  // The places of a run with --warn name each file; the directive errors are placed too.
  const MemoryRun run = RunInMemory({"main.bas", "out.bas", "--include-dir=lib", "--warn", "--caret=no"}, input, files);
  std::vector<std::string> places;
  for (const RunPlace& place : run.places) {
    places.push_back(place.file + ":" + std::to_string(place.line) + ":" + std::to_string(place.column));
  }
  EXPECT_EQ(
      (std::vector<std::string>{"main.bas:1:1", "main.bas:4:1", "main.bas:5:1", "main.bas:6:1", "lib/screen.bas:3:14"}),
      places);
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
