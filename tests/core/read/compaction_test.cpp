// Statement compaction: tokens rejoined with single blanks, quoted text left as it is,
// trailing blanks removed; and the compressed line that compacts its text when made.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "model/line.h"
#include "model/token.h"
#include "support/test_support.h"

namespace velprep {
namespace {

struct Case {
  std::string_view input;
  std::string_view want;
};

const Case kCases[] = {
    // Runs of white space of any kind shrink to one blank.
    {"LET   A\t=  1", "LET A = 1"},
    {"A\v\fB", "A B"},
    {"X=1:  \t PRINT X", "X=1: PRINT X"},
    {"PRINT X", "PRINT X"},
    {"print  x", "print x"},
    // White space at the front and at the end goes.
    {"  PRINT X", "PRINT X"},
    {"PRINT X  \t ", "PRINT X"},
    {"PRINT X\t", "PRINT X"},
    {"\t\tX", "X"},
    // Texts of white space only, and the empty text, become empty.
    {"", ""},
    {" ", ""},
    {"   ", ""},
    {"\t \t", ""},
    // Quoted text keeps its inner white space; the blanks in front of it shrink.
    {"PRINT   \"A   B\"", "PRINT \"A   B\""},
    {"PRINT \"A\t\tB\"  ;  X", "PRINT \"A\t\tB\" ; X"},
    {"\"A\"   B", "\"A\" B"},
    {"\"\"  \"\"", "\"\" \"\""},
    // A literal written against its neighbours stays one token with them.
    {"PRINT\"A  B\"C  D", "PRINT\"A  B\"C D"},
    // After an unmatched quote the rest is one token; only blanks at its very end go.
    {"\"A  ", "\"A"},
    {"PRINT \"A  B  ", "PRINT \"A  B"},
    {"PRINT \"A\t", "PRINT \"A\t"},
    {"PRINT \"A \t  ", "PRINT \"A \t"},
    {"X \"", "X \""},
    // Bytes 128 to 255 are not white space.
    {"A\xA0\xA0"
     "B",
     "A\xA0\xA0"
     "B"},
    {"A \xA0 B", "A \xA0 B"},
};

// What a statement line made by the read pass holds once made.
std::string Compacted(std::string_view text) { return VelBasicCompressedLine(100, text, 1).text().str(); }

TEST(Compaction, Table) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, Compacted(c.input)) << "input: " << c.input;
  }
}

TEST(Compaction, LongRunsAndLongTexts) {
  // Texts far longer than 65535 characters compact like short ones.
  std::string input = "A";
  input.append(100000, ' ').append("B").append(70000, '\t');
  EXPECT_EQ("A B", Compacted(input));

  std::string quoted = "PRINT  \"";
  quoted.append(70000, ' ').append("\"  X");
  std::string want = "PRINT \"";
  want.append(70000, ' ').append("\" X");
  EXPECT_EQ(want, Compacted(quoted));
}

// Compaction is the text's tokens (model/token.h) joined by single blanks, less the
// blanks at its end: so it is for every text of up to seven bytes of white space,
// quotes, letters and bytes above 127, and for longer ones with one untidy place.
TEST(Compaction, IsTheTokensJoinedByBlanksForEveryShortText) {
  const auto joinedTokens = [](std::string_view text) {
    std::string joined;
    for (std::size_t pos = 0;;) {
      const TokenSpan token = ScanToken(text, pos);
      if (token.end > token.begin) {
        if (!joined.empty()) joined.push_back(' ');
        joined.append(text.substr(token.begin, token.end - token.begin));
      }
      if (token.reachedEnd) break;
      pos = token.end;
    }
    while (!joined.empty() && joined.back() == ' ') joined.pop_back();
    return joined;
  };
  const std::string_view bytes(" \t\"A\xA0\n", 6);
  for (std::size_t size = 0; size <= 7; ++size) {
    std::size_t count = 1;
    for (std::size_t i = 0; i < size; ++i) count *= bytes.size();
    for (std::size_t n = 0; n < count; ++n) {
      std::string text;
      for (std::size_t i = 0, rest = n; i < size; ++i, rest /= bytes.size()) text.push_back(bytes[rest % bytes.size()]);
      ASSERT_EQ(joinedTokens(text), Compacted(text)) << "input: " << text;
    }
  }
  // Longer texts are looked at in blocks: a compact text of up to 40 bytes, with one
  // untidy place (two blanks, a tab, a line feed, a blank at an end) anywhere in it.
  for (std::size_t size = 1; size <= 40; ++size) {
    std::string compact;
    for (std::size_t i = 0; i < size; ++i) compact.push_back(i % 4 == 3 && i + 1 < size ? ' ' : 'A');
    ASSERT_EQ(compact, Compacted(compact));
    for (std::size_t at = 0; at <= size; ++at) {
      for (const std::string_view untidy : {"  ", "\t", "\n", " "}) {
        const std::string text = compact.substr(0, at) + std::string(untidy) + compact.substr(at);
        ASSERT_EQ(joinedTokens(text), Compacted(text)) << "input: " << text;
      }
    }
  }
}

class CompressedLineTest : public ::testing::Test {};

TEST_F(CompressedLineTest, CompactsItsTextWhenMade) {
  const VelBasicCompressedLine line(120, "  GOTO    Loop  ", 7);
  EXPECT_EQ("GOTO Loop", line.text().str());
  EXPECT_EQ(120, line.number);
  EXPECT_EQ(7u, line.inputLineNumber);
  EXPECT_TRUE(line.errors.empty());
}

TEST_F(CompressedLineTest, PlainLineKeepsItsText) {
  const VelBasicLine line(-1, "  GOTO \t Loop  ", 70000);
  EXPECT_EQ("  GOTO \t Loop  ", line.text().str());
  EXPECT_EQ(-1, line.number);
  EXPECT_EQ(70000u, line.inputLineNumber);
}

TEST_F(CompressedLineTest, CompressLineAgainChangesNothing) {
  VelBasicCompressedLine line(0, "A  \"B  C\"   D", 1);
  EXPECT_EQ("A \"B  C\" D", line.text().str());
  line.CompressLine();
  EXPECT_EQ("A \"B  C\" D", line.text().str());
}

}  // namespace
}  // namespace velprep
