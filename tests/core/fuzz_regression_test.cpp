// The fuzz target's checks in the ordinary test build: every saved corpus entry keeps
// every output rule and gives what the rules work out, and each rule really fires on a
// run doctored to break it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_run.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using namespace std::string_literals;
using fuzzing::Block;
using fuzzing::Checker;
using fuzzing::CheckFuzzInput;
using fuzzing::CheckPlainRun;
using fuzzing::CheckScrambledRun;
using fuzzing::DecodeFuzzInput;
using fuzzing::FuzzCase;
using fuzzing::MemoryRun;
using fuzzing::RunDocument;

const std::string kCorpusDir = std::string(VELPREP_SOURCE_DIR) + "/fuzz/corpus";

TEST(FuzzCorpusTest, EverySavedEntryKeepsEveryRule) {
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(kCorpusDir)) {
    if (entry.is_regular_file()) entries.push_back(entry.path());
  }
  ASSERT_FALSE(entries.empty()) << kCorpusDir;
  std::sort(entries.begin(), entries.end());
  for (const auto& path : entries) {
    EXPECT_EQ(CheckFuzzInput(testing::ReadFileBytes(path.string())), "") << path.filename();
  }
}

// ---------------------------------------------------------------------------------------
// A rule that can never fire hides faults, so each one is shown firing: the run of a
// small input is checked once as it is (it must pass) and once with one fault put into
// its output, console or totals by hand.

using Doctor = std::function<void(MemoryRun&)>;

struct DoctoredCase {
  const char* name;
  std::string data;  // as the fuzzer gets it: option byte(s), then the input file
  Doctor plain;      // applied to the plain run
  Doctor scrambled;  // applied to the scrambled run, when the options scramble
  std::string_view rule;
};

std::string CheckRuns(const std::string& data, const Doctor& plainDoctor, const Doctor& scrambledDoctor) {
  const FuzzCase c = DecodeFuzzInput(data);
  const std::optional<RunSettings> settings = ParseCommandLine(c.args);
  if (!settings) return "options refused";
  RunSettings plainSettings = *settings;
  plainSettings.options = static_cast<std::uint16_t>(plainSettings.options & ~OptScramble);
  MemoryRun plain = RunDocument(plainSettings, c.input);
  if (plainDoctor) plainDoctor(plain);
  Checker check;
  const std::vector<Block> blocks = CheckPlainRun(plain, c.input, plainSettings, check);
  fuzzing::CheckAgainstModel(plain, plainSettings, c.input, check);
  if (settings->options & OptScramble) {
    MemoryRun scrambled = RunDocument(*settings, c.input);
    if (scrambledDoctor) scrambledDoctor(scrambled);
    CheckScrambledRun(scrambled, plain, blocks, check);
  }
  return check.problems();
}

void ReplaceOnce(std::string& text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  ASSERT_NE(at, std::string::npos) << from;
  text.replace(at, from.size(), to);
}

std::string Statements(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "PRINT " + std::to_string(i) + "\n";
  return text;
}

const std::string kPlain = "\x00"s;                     // default options
const std::string kScramble = "\x04"s;                  // -E
const std::string kNumbered = "\x18\x00\x64\x00\x0a"s;  // -N100 -I10

// The fuzz target draws its warning switches from the table of warnings: over a few
// inputs every warning is turned on and off, each switch is one the command line takes,
// and the command line leaves out what the draw says.
TEST(FuzzCorpusTest, WarningSwitchesAreDrawnFromTheTable) {
  std::array<int, kWarningKinds> on{};
  std::array<int, kWarningKinds> off{};
  for (int i = 0; i < 64; ++i) {
    const FuzzCase c = DecodeFuzzInput("\x00L: GOTO L "s + std::to_string(i) + "\n");
    const std::optional<RunSettings> settings = ParseCommandLine(c.args);
    ASSERT_TRUE(settings) << i;
    EXPECT_EQ(c.warningOff, settings->extras.warningOff) << i;
    for (std::size_t k = 0; k < kWarningKinds; ++k) ++(c.warningOff[k] ? off : on)[k];
  }
  for (const WarningRow& row : kWarningRows) {
    EXPECT_GT(on[static_cast<std::size_t>(row.kind)], 0) << row.name;
    EXPECT_GT(off[static_cast<std::size_t>(row.kind)], 0) << row.name;
  }
}

TEST(FuzzCheckTest, EachRuleFiresOnARunThatBreaksIt) {
  const std::string labels = "LOOP:\nPRINT 1\nGOTO LOOP\nGOTO NOWHERE\n";
  const std::vector<DoctoredCase> cases = {
      {"a statement line without its carriage return", kPlain + labels,
       [](MemoryRun& r) { ReplaceOnce(r.output, "GOTO 100\r\n", "GOTO 100\n"); }, nullptr,
       "output: a line ending in LF alone is not one of the five diagnostics"},
      {"a statement line without its number", kPlain + labels,
       [](MemoryRun& r) { ReplaceOnce(r.output, "100 PRINT 1", "PRINT 1"); }, nullptr,
       "output: a statement line does not start with a number and a blank"},
      {"a total one too high", kPlain + labels,
       [](MemoryRun& r) { ReplaceOnce(r.console, "Total Errors:  1", "Total Errors:  2"); }, nullptr,
       "console: the total is not the diagnostics in the file plus the size error"},
      {"a diagnostic on the console only", kPlain + labels,
       [](MemoryRun& r) { ReplaceOnce(r.output, "**Error**  Label Not Found!  Input File Line # 4\n", ""); }, nullptr,
       "output and console: the writing diagnostics differ"},
      {"the document's total apart from the printed one", kPlain + labels, [](MemoryRun& r) { r.errorTotal = 0; },
       nullptr, "document: the error total differs from the one printed"},
      {"a console-only error not counted", kPlain + "A:\nA:\nPRINT 1\n", [](MemoryRun& r) { r.consoleOnlyErrors = 0; },
       nullptr, "document: the console-only errors are not the duplicates plus the dropped statement"},
      {"a number off the -N/-I sequence", kNumbered + "PRINT 1\nPRINT 2\n",
       [](MemoryRun& r) { ReplaceOnce(r.output, "110 PRINT 2", "120 PRINT 2"); }, nullptr,
       "output: a number off the -N/-I sequence"},
      {"a long line without its diagnostic", kPlain + "PRINT \"" + std::string(160, 'A') + "\"\n",
       [](MemoryRun& r) {
         ReplaceOnce(r.output, "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n", "");
         ReplaceOnce(r.console, "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n", "");
         r.errorTotal = 0;
         ReplaceOnce(r.console, "Total Errors:  1", "Total Errors:  0");
       },
       nullptr, "output: the line length and its diagnostic disagree"},
      {"the statement limit one statement early", kPlain + Statements(601),
       [](MemoryRun& r) {
         ReplaceOnce(r.output, "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # 601\n", "");
       },
       nullptr, "output: the statement limit and its diagnostic disagree"},
      {"diagnostics of two statements out of input order", kPlain + "GOTO X\nGOTO Y\n",
       [](MemoryRun& r) {
         ReplaceOnce(r.output, "Input File Line # 1\n", "Input File Line # 3\n");
         ReplaceOnce(r.console, "Input File Line # 1\n", "Input File Line # 3\n");
       },
       nullptr, "output: diagnostics of two statements out of input order"},
      {"a reference replaced by the number of another statement", kPlain + labels,
       [](MemoryRun& r) { ReplaceOnce(r.output, "GOTO 100\r\n", "GOTO 110\r\n"); }, nullptr,
       "model: the output differs from the rules' at byte 23"},
      {"a duplicate label not reported", kPlain + "A:\nA:\nPRINT 1\n",
       [](MemoryRun& r) {
         ReplaceOnce(r.console, "**Error**  Duplicate Label Found!  Input File Line # 3\n", "");
         r.consoleOnlyErrors = 0;
       },
       nullptr, "model: the console differs from the rules'"},
      {"a scrambled text byte changed", kScramble + labels, nullptr,
       [](MemoryRun& r) { r.output[5] = static_cast<char>(r.output[5] ^ 0x10); },
       "scrambled: undoing the transform does not give the text"},
      {"a scrambled fill byte 255", kScramble + labels, nullptr, [](MemoryRun& r) { r.output[1000] = '\xff'; },
       "scrambled: a fill byte 255"},
      {"a scrambled key byte 255", kScramble + labels, nullptr, [](MemoryRun& r) { r.output[303] = '\xff'; },
       "scrambled: a key byte 255"},
      {"a scrambled file one byte short", kScramble + labels, nullptr, [](MemoryRun& r) { r.output.pop_back(); },
       "scrambled: the file size does not fit the text size"},
      {"a scrambled run's document total apart", kScramble + labels, nullptr, [](MemoryRun& r) { r.errorTotal = 7; },
       "scrambled: the error total differs from the one printed"},
  };
  for (const DoctoredCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(CheckRuns(c.data, nullptr, nullptr), "");
    const std::string problems = CheckRuns(c.data, c.plain, c.scrambled);
    EXPECT_NE(problems.find(c.rule), std::string::npos) << problems;
  }
}

// ---------------------------------------------------------------------------------------
// Inputs the fuzzer turned up, with the exact bytes and console they give.

// With -N0 the first statement is numbered 0, and a marker that is its whole text
// leaves it empty: still a statement, with its NoLabel diagnostic, not a record made
// without text; the numbers after it go on with the step.
TEST(FuzzFindingsTest, MarkerEmptiesAStatementNumberedZero) {
  const testing::InMemoryRun run = testing::RunInMemory("FFLpFFLp:\nXX\nL3:5/:\nL", OptAutoNumber, 0, 70);
  EXPECT_EQ(run.output,
            "0 \r\n"
            "**Error**  No Label!  Input File Line # 2\n"
            "70 5/:\r\n"
            "140 L\r\n");
  EXPECT_EQ(run.console,
            "Reading File...\n"
            "Writing Output File...\n"
            "**Error**  No Label!  Input File Line # 2\n"
            "Total Errors:  1\n");
  EXPECT_EQ(run.errorTotal, 1u);
  EXPECT_EQ(CheckFuzzInput(testing::ReadFileBytes(kCorpusDir + "/marker-empties-statement-numbered-0")), "");
}

}  // namespace
}  // namespace velprep
