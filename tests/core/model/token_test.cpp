// Token extraction: white-space separated tokens with quoted text kept together, and
// the end-of-data state that lets a caller loop until the text is used up.
#include "model/token.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/text_reader.h"

namespace velprep {
namespace {

using testing::TextReader;

// Reads tokens the way every caller does, while the stream is not at its end, and shows
// each one in brackets. A loop that makes no progress shows up as a trailing "!".
std::string Got(std::string_view text) {
  TextReader in(text);
  std::string out;
  for (int calls = 0; !in.AtEnd(); ++calls) {
    if (calls > 100) return out + "!";
    VelBasicToken token("stale");
    in >> token;
    out.append("[").append(token.view()).append("]");
  }
  return out;
}

struct Case {
  std::string_view input;
  std::string_view want;
};

const Case kCases[] = {
    // White space separates tokens, in any kind and number.
    {"PRINT\tX", "[PRINT][X]"},
    {"PRINT X", "[PRINT][X]"},
    {"  A \t\v\f\r\n B", "[A][B]"},
    // A token ended by white space leaves the stream short of its end, so an empty
    // token follows when only white space is left.
    {"PRINT ", "[PRINT][]"},
    {"PRINT \t ", "[PRINT][]"},
    {"", "[]"},
    {" ", "[]"},
    {" \t\t ", "[]"},
    // Everything else is part of a token.
    {"X=1:", "[X=1:]"},
    {"X=1: PRINT X", "[X=1:][PRINT][X]"},
    {"(A),B;C", "[(A),B;C]"},
    // Bytes 128 to 255 are not white space, whatever they mean elsewhere.
    {"A\xA0"
     "B",
     "[A\xA0"
     "B]"},
    {"A\x85"
     "B \xFF",
     "[A\x85"
     "B][\xFF]"},
    // Quoted text keeps its white space, quotes included.
    {"PRINT \"A  B\" C", "[PRINT][\"A  B\"][C]"},
    {"PRINT\"HI THERE\"", "[PRINT\"HI THERE\"]"},
    {"\"A\tB\"", "[\"A\tB\"]"},
    {"\"\"", "[\"\"]"},
    {"\"\" \"\"", "[\"\"][\"\"]"},
    // A quote in the middle of a token flips the flag as well.
    {"A\"B C\"D", "[A\"B C\"D]"},
    {"A\"B C\"D E", "[A\"B C\"D][E]"},
    // An unclosed quote runs the token to the end of the text.
    {"PRINT \"A  B", "[PRINT][\"A  B]"},
    {"\"A \t ", "[\"A \t ]"},
    {"X \"", "[X][\"]"},
    // Three quotes: the third opens again.
    {"\"A\" B\" C", "[\"A\"][B\" C]"},
};

TEST(TokenExtraction, TokensUntilTheEnd) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, Got(c.input)) << "input: " << c.input;
  }
}

struct StepCase {
  std::string_view text;
  std::size_t from;
  std::string_view wantToken;
  std::size_t wantPosition;
  bool wantAtEnd;
};

const StepCase kStepCases[] = {
    // The white space that ends a token stays unread.
    {"PRINT X", 0, "PRINT", 5, false},
    {"PRINT", 0, "PRINT", 5, true},
    {"PRINT ", 0, "PRINT", 5, false},
    {"PRINT ", 5, "", 6, true},
    // Reading starts at the read position, not at the start of the text.
    {"GOTO LOOP: X", 4, "LOOP:", 10, false},
    {"GOTO LOOP", 4, "LOOP", 9, true},
    {"AB", 1, "B", 2, true},
    {"AB", 2, "", 2, true},
};

TEST(TokenExtraction, OneReadFromAPosition) {
  for (const StepCase& c : kStepCases) {
    TextReader in(c.text);
    in.Seek(c.from);
    VelBasicToken token("stale");
    in >> token;
    EXPECT_EQ(c.wantToken, token.str()) << "text: " << c.text << " from: " << c.from;
    EXPECT_EQ(c.wantPosition, in.Tell()) << "text: " << c.text << " from: " << c.from;
    EXPECT_EQ(c.wantAtEnd, in.AtEnd()) << "text: " << c.text << " from: " << c.from;
  }
}

TEST(TokenExtraction, ReadsChainAndAnswerTheStream) {
  TextReader in("GOSUB SHOW");
  VelBasicToken keyword;
  VelBasicToken target;
  TextReader& answered = (in >> keyword >> target);
  EXPECT_EQ(&in, &answered);
  EXPECT_EQ("GOSUB", keyword.str());
  EXPECT_EQ("SHOW", target.str());
  EXPECT_TRUE(in.AtEnd());
}

}  // namespace
}  // namespace velprep
