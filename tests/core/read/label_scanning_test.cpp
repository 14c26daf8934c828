// Labels at the front of a source line: a name directly followed by a colon, or a word
// that starts with a digit; and the label name cut out of a referenced token.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "model/document.h"
#include "model/token.h"
#include "support/test_support.h"
#include "support/text_reader.h"

namespace velprep {
namespace {

using testing::TextReader;

class LabelScanningTest : public ::testing::Test {
 protected:
  VelBasicDocument document{kDefaultOptions, kDefaultStartNumber, kDefaultStep};
};

struct GetLabelCase {
  std::string_view line;
  std::string_view wantLabel;
  std::string_view wantText;  // the line afterwards
};

const GetLabelCase kGetLabelCases[] = {
    // Name labels: the blanks in front, the name and its colon go.
    {"LOOP: PRINT X", "LOOP", " PRINT X"},
    {"  LOOP:PRINT X", "LOOP", "PRINT X"},
    {"CLS:PRINT X", "CLS", "PRINT X"},
    {"_START:", "_START", ""},
    {"L1_2: X", "L1_2", " X"},
    {"loop: x", "loop", " x"},
    {"LOOP:", "LOOP", ""},
    {"LOOP::X", "LOOP", ":X"},
    {"LOOP:\tX", "LOOP", "\tX"},
    // Words that start with a digit: the word and the one white-space character behind it go.
    {"100 PRINT X", "100", "PRINT X"},
    {"100", "100", ""},
    {"100 ", "100", ""},
    {"100\tPRINT", "100", "PRINT"},
    {"  100  PRINT", "100", " PRINT"},
    {"10A: PRINT", "10A:", "PRINT"},
    {"0100 X", "0100", "X"},
    {"9(X)=1", "9(X)=1", ""},
    {"10\xC4 X", "10\xC4", "X"},
    // No label: the line stays as it is.
    {"PRINT X", "", "PRINT X"},
    {"LOOP : PRINT X", "", "LOOP : PRINT X"},
    {"\tLOOP: PRINT X", "", "\tLOOP: PRINT X"},
    {"\v100 PRINT", "", "\v100 PRINT"},
    {"LOOP", "", "LOOP"},
    {"  LOOP", "", "  LOOP"},
    {":PRINT", "", ":PRINT"},
    {"  :PRINT", "", "  :PRINT"},
    {"A=1: B=2", "", "A=1: B=2"},
    {"", "", ""},
    {"   ", "", "   "},
    // A byte from 128 to 255 ends a name.
    {"A\xC4"
     "B: X",
     "",
     "A\xC4"
     "B: X"},
    {"\xC4LOOP: X", "", "\xC4LOOP: X"},
    {"LOOP\xC4:", "", "LOOP\xC4:"},
};

TEST_F(LabelScanningTest, TakeLabel) {
  for (const GetLabelCase& c : kGetLabelCases) {
    VelBasicString text(c.line);
    VelBasicLabel label("left from before");
    document.TakeLabel(text, label);
    EXPECT_EQ(c.wantLabel, label.str()) << "line: " << c.line;
    EXPECT_EQ(c.wantText, text.str()) << "line: " << c.line;
  }
}

struct ExtractCase {
  std::string_view text;
  std::size_t from;
  std::string_view wantLabel;
  bool wantAtEnd;
  std::size_t wantPosition;  // checked only when a label was read
};

const ExtractCase kExtractCases[] = {
    // The colon of a name and the white space behind a word stay unread.
    {"LOOP: X", 0, "LOOP", false, 4},
    {"  LOOP:", 0, "LOOP", false, 6},
    {"LOOP:", 0, "LOOP", false, 4},
    {"100 X", 0, "100", false, 3},
    {"  100", 0, "100", true, 5},
    {"100", 0, "100", true, 3},
    {"X 200 Y", 1, "200", false, 5},
    // No label; the stream is at its end when the reading ran into the end.
    {"PRINT", 0, "", true, 0},
    {"PRINT X", 0, "", false, 0},
    {"", 0, "", true, 0},
    {"   ", 0, "", true, 0},
    {"\tLOOP:", 0, "", false, 0},
};

TEST_F(LabelScanningTest, LabelExtraction) {
  for (const ExtractCase& c : kExtractCases) {
    TextReader in(c.text);
    in.Seek(c.from);
    VelBasicLabel label("stale");
    in >> label;
    EXPECT_EQ(c.wantLabel, label.str()) << "text: " << c.text;
    EXPECT_EQ(c.wantAtEnd, in.AtEnd()) << "text: " << c.text;
    if (!label.empty()) {
      EXPECT_EQ(c.wantPosition, in.Tell()) << "text: " << c.text;
    }
  }
}

struct TokenCase {
  std::string_view token;
  std::string_view want;
};

const TokenCase kTokenCases[] = {
    // Cut at the first character that is not a label character.
    {"LOOP:", "LOOP"},
    {"DONE,X", "DONE"},
    {"L-1", "L"},
    {"_X1(2)", "_X1"},
    {"100:", "100"},
    {"A\xC4"
     "B",
     "A"},
    // Label characters only: unchanged, letter case kept.
    {"LOOP", "LOOP"},
    {"Loop_2", "Loop_2"},
    // Nothing usable in front: empty.
    {"(X)", ""},
    {":LOOP", ""},
    {"\"A\"", ""},
    {"\xC4LOOP", ""},
    {"", ""},
};

TEST_F(LabelScanningTest, TokenCutToItsLabel) {
  for (const TokenCase& c : kTokenCases) {
    // A referenced token cut down to its leading run of label characters.
    EXPECT_EQ(c.want, c.token.substr(0, LabelRunEnd(c.token, 0))) << "token: " << c.token;
  }
}

}  // namespace
}  // namespace velprep
