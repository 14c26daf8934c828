// The byte string: comparison, search and hashing that treat the two letter cases alike,
// and the editing operations at the edges of the text.
#include "text/vel_string.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

#include "support/test_support.h"

namespace velprep {
namespace {

class VelBasicStringTest : public ::testing::Test {};

struct CompareCase {
  std::string_view a;
  std::string_view b;
  bool wantEqual;
};

const CompareCase kCompareCases[] = {
    {"LOOP", "LOOP", true},
    // Upper-case and lower-case letters are alike.
    {"LOOP", "loop", true},
    {"GoTo", "gOtO", true},
    {"a_1", "A_1", true},
    {"", "", true},
    // ...but nothing else: lengths and other characters still count.
    {"LOOP", "LOOPS", false},
    {"LOOP", "LOOQ", false},
    {"", "A", false},
    // Characters that differ from each other as a letter's two cases do are not letters.
    {"[", "{", false},
    {"@", "`", false},
    {"^", "~", false},
    {"1", "\x11", false},
    // Bytes 128 to 255 are no letters at all.
    {"\xC4", "\xE4", false},
    {"A\xC4", "a\xC4", true},
    // Long texts compare eight bytes at a time, with the same rules in each byte.
    {"LONGLABEL_12", "longlabel_12", true},
    {"LongLabel_12345678", "lONGlABEL_12345678", true},
    {"LONGLABEL_12", "LONGLABEL_13", false},
    {"LONGLABEL_12", "LONGLABE__12", false},
    {"ABCDEFG[ABCD", "ABCDEFG{ABCD", false},
    {"ABCDEFG@", "abcdefg`", false},
    {"\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", "\xE4\xC4\xC4\xC4\xC4\xC4\xC4\xC4", false},
    {"ABCDEFGH\xC4", "abcdefgh\xC4", true},
};

TEST_F(VelBasicStringTest, ComparisonIgnoresLetterCase) {
  for (const CompareCase& c : kCompareCases) {
    const VelBasicString a(c.a);
    const VelBasicString b(c.b);
    EXPECT_EQ(c.wantEqual, a == b) << "a: " << c.a << " b: " << c.b;
    EXPECT_EQ(c.wantEqual, b == a) << "a: " << c.a << " b: " << c.b;
    EXPECT_EQ(c.wantEqual, a == c.b) << "a: " << c.a << " b: " << c.b;
    EXPECT_EQ(c.wantEqual, TextEquals(c.a, c.b)) << "a: " << c.a << " b: " << c.b;
  }
}

TEST_F(VelBasicStringTest, TextsThatCompareEqualHashAlike) {
  const std::string_view groups[][3] = {
      {"LOOP", "loop", "LoOp"},
      {"_start_1", "_START_1", "_Start_1"},
      {"GOSUB SHOW", "gosub show", "Gosub Show"},
      {"A\xC4z", "a\xC4Z", "A\xC4Z"},
  };
  for (const auto& group : groups) {
    const std::size_t first = VelBasicString(group[0]).Hash();
    for (std::string_view text : group) {
      EXPECT_EQ(first, VelBasicString(text).Hash()) << "text: " << text;
      EXPECT_EQ(first, TextHash(text)) << "text: " << text;
    }
  }
}

// Every byte, at every place of a word of eight and in the bytes behind it: a text and
// its upper-case form hash alike, and a text hashes as itself whatever surrounds it.
TEST_F(VelBasicStringTest, EveryByteHashesAsItsUpperCaseForm) {
  for (int b = 0; b < 256; ++b) {
    const char c = static_cast<char>(b);
    const char upper = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    for (std::size_t at = 0; at < 11; ++at) {
      std::string text(11, 'q');
      std::string folded(11, 'Q');
      text[at] = c;
      folded[at] = upper;
      EXPECT_EQ(TextHash(folded), TextHash(text)) << "byte " << b << " at " << at;
      EXPECT_TRUE(TextEquals(text, folded)) << "byte " << b << " at " << at;
    }
  }
}

TEST_F(VelBasicStringTest, TheTextKeepsItsLetterCase) {
  const VelBasicString text("Loop: Print x");
  EXPECT_TRUE(text == std::string_view("LOOP: PRINT X"));
  EXPECT_EQ(5u, text.Find(" print"));
  (void)text.Hash();
  EXPECT_EQ("Loop: Print x", text.str());
}

struct FindCase {
  std::string_view text;
  std::string_view what;
  std::size_t from;
  std::size_t want;
};

constexpr std::size_t kNone = VelBasicString::npos;

const FindCase kFindCases[] = {
    // Letter case does not count.
    {"PRINT REM", "REM", 0, 6},
    {"PRINT rem", "REM", 0, 6},
    {"PRINT Rem", "rEM", 0, 6},
    {"premium", "REM", 0, 1},
    {"{ABC", "[ABC", 0, kNone},
    // The first occurrence at or after the start index.
    {"REM REM", "REM", 0, 0},
    {"REM REM", "REM", 1, 4},
    {"REM REM", "REM", 4, 4},
    {"REM REM", "REM", 5, kNone},
    {"GOTO A: GOTO B", "GOTO", 1, 8},
    // The match may end at the very end of the text.
    {"XREM", "REM", 1, 1},
    {"XREM", "REM", 2, kNone},
    // A text shorter than what is sought, and start indexes at or beyond the end.
    {"RE", "REM", 0, kNone},
    {"", "REM", 0, kNone},
    {"REM", "REM", 3, kNone},
    {"REM", "REM", 4, kNone},
    {"REM", "R", 1000, kNone},
    {"REM", "R", kNone, kNone},
    // A partial match does not hide a full match behind it.
    {"GOGOTO", "GOTO", 0, 2},
};

TEST_F(VelBasicStringTest, FindFromAnIndex) {
  for (const FindCase& c : kFindCases) {
    const VelBasicString text(c.text);
    EXPECT_EQ(c.want, text.Find(c.what, c.from)) << "text: " << c.text << " what: " << c.what << " from: " << c.from;
    EXPECT_EQ(c.want, TextFind(c.text, c.what, c.from)) << "text: " << c.text << " what: " << c.what;
  }
}

// The search looks at blocks of places at once, with the last places of a text (all of
// a short one's) taken from a copy: at every length and start, with the match at every
// place, at the very end, cut short by the end, or behind bytes that match only one end
// of what is sought, it answers what a search place by place answers.
TEST_F(VelBasicStringTest, FindAgreesWithAPlaceByPlaceSearchAtEveryLengthAndStart) {
  const auto plainFind = [](std::string_view text, std::string_view what, std::size_t from) {
    if (from > text.size()) return kNone;
    for (std::size_t at = from; at + what.size() <= text.size(); ++at) {
      if (TextEquals(text.substr(at, what.size()), what)) return at;
    }
    return kNone;
  };
  const std::string_view whats[] = {"X",
                                    "XX",
                                    "GOTO",
                                    "gosub",
                                    "G0T0\"",
                                    "ABCDEFGH",
                                    "ABCDEFGHI",
                                    "ABCDEFGHIJKLMNOP",
                                    "ABCDEFGHIJKLMNOPQ",
                                    "ABCDEFGHIJKLMNOPQR",
                                    std::string_view("A\0B", 3)};
  for (const std::string_view what : whats) {
    const TextSearcher searcher(what);
    for (std::size_t size = 0; size <= 40; ++size) {
      // The text: bytes that share the first or the last letter of `what` and others,
      // with `what` in lower case at each place in turn (or nowhere, where it does not
      // fit), searched from every start.
      const std::string_view fill("AgXoQ\"-\0TB", 10);
      std::string plain;
      for (std::size_t i = 0; i < size; ++i) plain.push_back(fill[(i * 7 + size) % fill.size()]);
      for (std::size_t place = 0; place <= size; ++place) {
        std::string text = plain;
        for (std::size_t i = 0; i < what.size() && place + what.size() <= size; ++i)
          text[place + i] = static_cast<char>(std::tolower(what[i]));
        for (std::size_t from = 0; from <= size + 1; ++from) {
          ASSERT_EQ(plainFind(text, what, from), searcher.Find(text, from))
              << "what: " << what << " size: " << size << " place: " << place << " from: " << from;
        }
      }
    }
  }
}

struct StripCase {
  std::string_view text;
  char c;
  std::string_view want;
};

const StripCase kStripCases[] = {
    {"PRINT X   ", ' ', "PRINT X"},
    {"PRINT X", ' ', "PRINT X"},
    {"   ", ' ', ""},
    {"", ' ', ""},
    // Only the end is touched, and only the given character.
    {"  A  B  ", ' ', "  A  B"},
    {"A \t ", ' ', "A \t"},
    {"A\t", ' ', "A\t"},
    {"Axxx", 'x', "A"},
    {"xAx", 'x', "xA"},
};

TEST_F(VelBasicStringTest, StripTrailing) {
  for (const StripCase& c : kStripCases) {
    VelBasicString text(c.text);
    text.StripTrailing(c.c);
    EXPECT_EQ(c.want, text.str()) << "text: [" << c.text << "] strip: [" << c.c << "]";
  }
}

struct EditCase {
  std::string_view text;
  std::size_t pos;
  std::size_t count;
  std::string_view with;  // for Replace only
  std::string_view wantRemove;
  std::string_view wantReplace;
};

const EditCase kEditCases[] = {
    // Inside the text.
    {"ABCDEF", 1, 2, "xy", "ADEF", "AxyDEF"},
    {"ABCDEF", 0, 6, "", "", ""},
    // A count of 0 removes nothing; Replace then inserts.
    {"ABCDEF", 2, 0, "xy", "ABCDEF", "ABxyCDEF"},
    // A count that reaches past the end stops at the end.
    {"ABCDEF", 4, 100, "Z", "ABCD", "ABCDZ"},
    {"ABCDEF", 0, kNone, "Z", "", "Z"},
    // At the end and beyond it: nothing to remove; Replace appends.
    {"ABCDEF", 6, 1, "Z", "ABCDEF", "ABCDEFZ"},
    {"ABCDEF", 10, 3, "Z", "ABCDEF", "ABCDEFZ"},
    {"", 0, 1, "Z", "", "Z"},
};

TEST_F(VelBasicStringTest, RemoveAndReplaceStayInsideTheText) {
  for (const EditCase& c : kEditCases) {
    VelBasicString removed(c.text);
    removed.Remove(c.pos, c.count);
    EXPECT_EQ(c.wantRemove, removed.str()) << "text: " << c.text << " pos: " << c.pos << " count: " << c.count;
    VelBasicString replaced(c.text);
    replaced.Replace(c.pos, c.count, c.with);
    EXPECT_EQ(c.wantReplace, replaced.str()) << "text: " << c.text << " pos: " << c.pos << " count: " << c.count;
  }
}

TEST_F(VelBasicStringTest, CopiesAreIndependent) {
  VelBasicString original("PRINT X");
  VelBasicString copy = original;
  copy.Append(" REM");
  copy[0] = 'L';
  EXPECT_EQ("PRINT X", original.str());
  EXPECT_EQ("LRINT X REM", copy.str());
  original = copy;
  copy.Remove(0, 1);
  EXPECT_EQ("LRINT X REM", original.str());
}

}  // namespace
}  // namespace velprep
