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

std::string Input(std::uint8_t flags, const std::string& program) { return std::string(1, static_cast<char>(flags)) + program; }

std::string Numbered(std::size_t lines, const std::string& statement) {
  std::string program;
  for (std::size_t n = 1; n <= lines; ++n) program.append(std::to_string(n * 10)).append(" ").append(statement).append("\n");
  return program;
}

TEST(ImportFuzzTest, BadInputIsRefusedOrFaithful) {
  std::mt19937 random(12345);
  std::string bytes;
  for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<char>(random() & 0xFF));
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"random bytes", bytes},
      {"random digits and keywords", "10 GOTO 20,30:IF X THEN 10 ELSE 20\n20 ON X GOSUB 10,20,30\n30 RESTORE 10\n"},
      {"lines without numbers", "PRINT\nGOTO 10\n"},
      {"number above 65535", "65536 PRINT\n"},
      {"huge number", std::string(400, '9') + " PRINT\n"},
      {"leading zeros", "0010 PRINT\n"},
      {"a number alone", "10\n"},
      {"a very long line", "10 PRINT \"" + std::string(200000, 'A') + "\"\n"},
      {"100,000 lines", Numbered(100000, "PRINT")},
      {"600 statements", Numbered(600, "GOTO 10")},
      {"a line of references", "10 ON X GOTO " + [] {
         std::string list = "10";
         for (int i = 0; i < 20; ++i) list.append(",10");
         return list;
       }() + "\n"},
  };
  for (const auto& [what, program] : cases) {
    for (std::uint8_t flags = 0; flags < 8; ++flags) {
      EXPECT_EQ("", CheckImportInput(Input(flags, program))) << what << ", settings " << int(flags);
    }
  }
}

TEST(ImportFuzzTest, TheCorpusUnderEverySetting) {
  std::size_t accepted = 0;
  for (const auto& entry : std::filesystem::directory_iterator(VELPREP_IMPORT_CORPUS_DIR)) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || name.size() < 4 || (name.substr(name.size() - 4) != ".bas" &&
                                                        name.substr(name.size() - 4) != ".BAS")) {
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
