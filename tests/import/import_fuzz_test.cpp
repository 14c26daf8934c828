// velprep-import on bad input, through the fuzz target's check: random bytes, lines
// without numbers, numbers too large or with leading zeros, a number alone, very long
// lines, 100,000 lines, and the corpus under every setting. Each gives a refusal with its
// place or a result that velprep gives back as promised, never a wrong program.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "import_check.h"

namespace velprep::fuzzing {
namespace {

std::string Input(std::uint8_t flags, const std::string& program) {
  return std::string(1, static_cast<char>(flags)) + program;
}

std::string Numbered(std::size_t lines, const std::string& statement) {
  std::string program;
  for (std::size_t n = 1; n <= lines; ++n)
    program.append(std::to_string(n * 10)).append(" ").append(statement).append("\n");
  return program;
}

// One shape of bad input and what velprep-import does with it under the default settings:
// refused at `place` ("LINE:COLUMN") with a reason that begins with `reason`, or written
// (`place` empty), byte for byte where `byteForByte` says so.
struct BadInput {
  std::string what;
  std::string program;
  std::string place;
  std::string reason;
  bool byteForByte = false;
};

TEST(ImportFuzzTest, BadInputIsRefusedOrFaithful) {
  std::mt19937 random(12345);
  std::string bytes;
  for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
  std::string list = "10";
  for (int i = 0; i < 20; ++i) list.append(",10");
  const std::vector<BadInput> cases = {
      {"random bytes", bytes, "1:177", "a carriage return inside the line"},
      {"random bytes behind a number", "10 " + bytes, "1:180", "a carriage return inside the line"},
      {"random digits and keywords", "10 GOTO 20,30:IF X THEN 10 ELSE 20\n20 ON X GOSUB 10,20,30\n30 RESTORE 10\n",
       "1:9", "a computed target after GOTO (20 and more)"},
      {"lines without numbers", "PRINT\nGOTO 10\n", "1:1", "the line has no line number"},
      {"a numbered program with one line unnumbered", "10 PRINT\n  GOTO 10\n", "2:3", "the line has no line number"},
      {"number above 65535", "65536 PRINT\n", "1:1", "line number 65536 is above 65535"},
      {"huge number", std::string(400, '9') + " PRINT\n", "1:1", "line number 999"},
      {"leading zeros", "0010 PRINT\n", "1:1", "line number 0010 has a leading zero; write it as 10"},
      {"the number 0", "0 PRINT\n1 GOTO 0\n", "", "", true},
      {"a number alone", "10\n", "1:1", "line 10 holds no statement"},
      {"a number alone at the end, no line end", "10 PRINT\n20", "2:1", "line 20 holds no statement"},
      {"a very long line", "10 PRINT \"" + std::string(200000, 'A') + "\"\n", "1:1",
       "velprep would write this statement as 200011 characters, over its 160"},
      {"100,000 lines", Numbered(100000, "PRINT"), "3001:1",
       "line number 30010 is above 30000, the highest that velprep writes, and so are the 96999 lines numbered "
       "after it; renumber"},
      {"3,000 lines", Numbered(3000, "PRINT"), "601:1",
       "the program has 3000 statements, and velprep writes at most 600"},
      {"600 statements", Numbered(600, "GOTO 10"), "", "", true},
      {"a line of references", "10 ON X GOTO " + list + "\n", "", "", false},
  };
  for (const BadInput& c : cases) {
    const import::ImportResult result = import::ImportProgram(c.program, {});
    if (c.place.empty()) {
      EXPECT_TRUE(result.refusals.empty()) << c.what << ": " << result.refusals.front().text;
      EXPECT_EQ(c.byteForByte, result.byteForByte) << c.what;
    } else {
      ASSERT_FALSE(result.refusals.empty()) << c.what;
      const import::Refusal& first = result.refusals.front();
      EXPECT_EQ(c.place, std::to_string(first.line) + ":" + std::to_string(first.column)) << c.what;
      EXPECT_EQ(c.reason, first.text.substr(0, c.reason.size())) << c.what << ": " << first.text;
    }
    // Under every setting: refused with a place, or velprep gives it back as promised.
    for (std::uint8_t flags = 0; flags < 8; ++flags) {
      EXPECT_EQ("", CheckImportInput(Input(flags, c.program))) << c.what << ", settings " << int(flags);
    }
  }
}

TEST(ImportFuzzTest, TheCorpusUnderEverySetting) {
  std::size_t accepted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELPREP_IMPORT_CORPUS_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < 4 ||
        (name.substr(name.size() - 4) != ".bas" && name.substr(name.size() - 4) != ".BAS")) {
      continue;
    }
    std::ifstream file(entry.path(), std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    for (std::uint8_t flags = 0; flags < 8; ++flags) {
      EXPECT_EQ("", CheckImportInput(Input(flags, text.str()))) << name << ", settings " << int(flags);
    }
    accepted += import::ImportProgram(text.str(), {}).refusals.empty();
  }
  EXPECT_GT(accepted, 0u);
}

TEST(ImportFuzzTest, TheCheckFindsAWrongPrediction) {
  // The check itself must fail where velprep and the prediction part: a program whose
  // labelled form velprep reads otherwise is refused by the import's own check, which
  // the fuzz check counts as a fault.
  const import::ImportResult result = import::ImportProgram("10 PRINT\n20 GOTO 10\n", {});
  ASSERT_TRUE(result.refusals.empty());
  import::ImportResult wrong = result;
  wrong.expectedOutput.replace(wrong.expectedOutput.find("GOTO 10"), 7, "GOTO 20");
  std::istringstream in(wrong.labelled);
  std::ostringstream out;
  VelBasicDocument document(OptAutoNumber, 10, 10);
  Reporter silent;
  RunPasses(document, in, out, silent);
  EXPECT_NE(wrong.expectedOutput, out.str());
  EXPECT_EQ(result.expectedOutput, out.str());
}

}  // namespace
}  // namespace velprep::fuzzing
