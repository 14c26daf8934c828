// The way back from a place in a statement's text to its input line: the columns of one
// line, the character rule, and the places a whole run gives its diagnostics, labels and
// references.
#include "model/source_places.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/document.h"

namespace velprep {
namespace {

TEST(InputColumns, LeadsStatementOffsetsBackToTheLine) {
  struct Case {
    std::string_view line;
    std::size_t offset;
    bool compacted;
    std::size_t want;
  };
  constexpr Case kCases[] = {
      // "IF K THEN DONE": DONE at offset 10.
      {"IF K THEN DONE", 10, true, 11},
      {"    IF   K  THEN   DONE", 10, true, 20},
      {"LOOP: IF K THEN DONE", 10, true, 17},
      {"  LOOP:IF\tK THEN DONE", 10, true, 18},
      {"100 IF K THEN DONE", 10, true, 15},
      // Quoted blanks are kept by compaction.
      {"PRINT \"A  B\"   GOTO X", 13, true, 16},
      // The blank between two tokens, and behind the text.
      {"A    B", 1, true, 2},
      {"A    B", 9, true, 7},
      // Not compacted: the text is the rest of the line as it stands.
      {"LOOP:  IF K THEN DONE", 12, false, 18},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, InputColumn(c.line, c.offset, c.compacted)) << "line: " << c.line << " offset " << c.offset;
  }
  // One walk for many places, in order, and back again.
  InputColumns columns("L1:  IF   K  THEN   DONE", true);
  const std::size_t offsets[] = {0, 2, 3, 5, 10, 13, 30, 4, 0};
  const std::size_t want[] = {6, 8, 11, 14, 21, 24, 25, 12, 6};
  for (std::size_t i = 0; i < std::size(offsets); ++i) EXPECT_EQ(want[i], columns.Column(offsets[i])) << offsets[i];
  EXPECT_EQ(1u, LabelColumn("LOOP: PRINT"));
  EXPECT_EQ(3u, LabelColumn("  LOOP: PRINT"));
  EXPECT_EQ(1u, LabelColumn("  PRINT X"));
}

// What a statement may give the default warnings, wherever in a long line the words
// stand: the line is looked at many bytes at a time, and each case is moved through every
// place of such a stretch, and through the bytes looked at one by one behind them.
TEST(LineFindings, TheSameWhereverTheWordsStand) {
  constexpr unsigned kNone = 0;
  constexpr unsigned kTarget = kMayHoldTarget;
  constexpr unsigned kMisplaced = kMayHoldMisplaced;
  struct Case {
    std::string_view words;
    unsigned want;             // remarks dropped
    unsigned wantWithRemarks;  // remarks kept
  };
  // clang-format off
  constexpr Case kCases[] = {
      {"GOTO L1:GOSUB L2:XX L3:goto l4:xx\tl5", kNone, kNone},
      {"PRINT \"GOTO A\"", kMisplaced, kMisplaced},
      {"PRINT \"\" : GOTO A", kNone, kNone},
      {"PRINT \"A\" GOTO \"B\"", kNone, kNone},
      {"IF K THEN 20", kTarget, kTarget},
      {"IF K THEN GOTO A ELSE 30", kTarget, kTarget},
      {"RESTORE A", kTarget, kTarget},
      {"RUN 10", kTarget, kTarget},
      {"ON K GOTO A, B", kTarget, kTarget},
      {"PRINT A,B", kNone, kNone},
      {"go sub A", kTarget, kTarget},
      {"GO\tTO A", kTarget, kTarget},
      {"XGOTO A", kMisplaced, kMisplaced},
      {"1GOSUB A", kMisplaced, kMisplaced},
      {"A_XX B", kMisplaced, kMisplaced},
      {"GOTOXY", kMisplaced, kMisplaced},
      {"GOSUB_X", kMisplaced, kMisplaced},
      {"XXA", kMisplaced, kMisplaced},
      {"XX\xC3\xA9", kMisplaced, kMisplaced},
      {"\xC3\xA9GOTO A", kNone, kNone},
      {"GOTO\x7F", kNone, kNone},
      {"GOTO@:GOSUB[", kNone, kNone},
      {"REM GOTO A", kNone, kMisplaced},
      {"GOAT = GORE", kNone, kNone},
      {"GOTO A: PRINT \"open GOSUB", kMisplaced, kMisplaced},
  };
  // clang-format on
  std::string filler;
  for (int n = 0; n < 12; ++n) filler += "A=1:";
  for (const Case& c : kCases) {
    for (std::size_t shift = 0; shift <= 40; ++shift) {
      const std::string line = std::string(shift, ' ') + filler + std::string(c.words) + ":" + filler;
      EXPECT_EQ(c.want, LineFindings(line, false)) << c.words << " behind " << shift << " blanks";
      EXPECT_EQ(c.wantWithRemarks, LineFindings(line, true)) << c.words << " behind " << shift << " blanks";
      // At the very end of the line, and at its very start.
      const std::string atEnd = std::string(shift, '=') + std::string(c.words);
      EXPECT_EQ(c.want, LineFindings(atEnd, false)) << c.words << " behind " << shift << " bytes";
      const std::string atStart = std::string(c.words) + ":" + filler.substr(0, shift + 20);
      EXPECT_EQ(c.want, LineFindings(atStart, false)) << c.words << " in front of " << shift + 21 << " bytes";
    }
  }
}

TEST(CharacterStart, NeverInsideAUtf8Character) {
  // "Aé€" : A at 1, é at 2-3, € at 4-6.
  const std::string_view line = "A\xc3\xa9\xe2\x82\xac";
  const std::size_t want[] = {0, 1, 2, 2, 4, 4, 4, 7, 8};
  for (std::size_t column = 0; column < std::size(want); ++column) {
    EXPECT_EQ(want[column], CharacterStart(line, column)) << "column " << column;
  }
  // A stray continuation byte has no character to lead back to.
  EXPECT_EQ(2u, CharacterStart("A\x80", 2));
}

// What a reporter that wants events is told, as "KIND line:column-column" lines: the
// range of each diagnostic, label and replaced reference.
class PlaceRecorder : public Reporter {
 public:
  bool WantsEvents() const override { return true; }
  void Report(const Diagnostic& d) override { Add(d.Text().substr(0, d.Text().find("  Input")), d.range); }
  void LabelBound(const LabelBinding& b) override { Add("label " + std::string(b.label), b.range); }
  void ReferenceReplaced(const Replacement& r) override { Add("reference " + std::string(r.label), r.LabelRange()); }
  void Add(const std::string& what, const SourceRange& range) {
    log += what + " " + std::to_string(range.begin.line) + ":" + std::to_string(range.begin.column) + "-" +
           std::to_string(range.end.line) + ":" + std::to_string(range.end.column) + "\n";
  }
  std::string log;
};

std::string Places(const std::string& source, std::uint16_t options = kDefaultOptions) {
  VelBasicDocument document(options, 100, 10);
  PlaceRecorder recorder;
  std::istringstream input(source);
  std::ostringstream output;
  RunPasses(document, input, output, recorder);
  return recorder.log;
}

TEST(SourcePlaces, EveryPlaceOfARunInTheInput) {
  struct Case {
    const char* name;
    std::string source;
    std::string want;
  };
  const std::vector<Case> kCases = {
      {"a label not found is its word, behind eight blanks and an earlier replacement",
       "A: PRINT\n        GOSUB XGOTOA\n",
       "label A 1:1-1:2\nreference A 2:20-2:21\n**Error**  Label Not Found! 2:15-2:21\n"},
      {"compacted blanks and a label in front", "L:   GOTO    L\n", "label L 1:1-1:2\nreference L 1:14-1:15\n"},
      {"a label not found after GOTO, and one with no word", "GOTO   NOWHERE : GOTO ,\n",
       "**Error**  Label Not Found! 1:8-1:15\n**Error**  Label Not Found! 1:23-1:23\n"},
      {"no label: the keyword", "PRINT 1: GOSUB\n", "**Error**  No Label! 1:10-1:15\n"},
      {"after XX and a letter of two bytes the place is the letter's first byte", " XX\xc3\xa9 PRINT\n",
       "**Error**  Label Not Found! 1:4-1:4\n"},
      {"a carriage return alone ends no line and is not in the range", "GOTO MISSING\r\n",
       "**Error**  Label Not Found! 1:6-1:13\n"},
      {"a line over 160 characters: the statement, from its first character",
       "LONG:  PRINT \"" + std::string(170, 'y') + "\"\n",
       "label LONG 1:1-1:5\n**Error**  Maximum Char. Per Line(160) Reached! 1:8-1:186\n"},
      {"a duplicate label: the second one", "A: PRINT\n  A: PRINT\n",
       "label A 1:1-1:2\n**Error**  Duplicate Label Found! 2:3-2:4\n"},
      {"not compacted", "L:   GOTO    L\n", "label L 1:1-1:2\nreference L 1:14-1:15\n"},
  };
  for (const Case& c : kCases) {
    const std::uint16_t options = std::string(c.name) == "not compacted" ? std::uint16_t{OptDropRem} : kDefaultOptions;
    EXPECT_EQ(c.want, Places(c.source, options)) << c.name;
  }
}

}  // namespace
}  // namespace velprep
