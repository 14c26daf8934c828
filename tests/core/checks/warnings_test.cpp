// The warning checks on one statement or label, and the editors' form.
#include "checks/warnings.h"

#include <gtest/gtest.h>

namespace velprep {
namespace {

// Targets found, as "offset:target:after" joined by blanks.
std::string Targets(std::string_view statement, bool renumbered) {
  // Each entry reads offset, target, keyword, then "~" for a keyword in two words and "#" for a
  // written number. Offsets count from 0 in the statement: in "IF K = 0 THEN DONE" the D of DONE
  // stands at 14.
  std::string found;
  // The names of the statements below that are labels of their program.
  const auto isLabel = [](std::string_view name) {
    // The match is exact, so "done" has its own entry beside "DONE" for the lower-case row. HGR
    // must stay out: the row "IF K THEN HGR" expects nothing because this list does not know the
    // name.
    for (const std::string_view label : {"DONE", "done", "ONE", "TWO", "B", "D", "TABLE", "START", "AGAIN"}) {
      if (label == name) return true;
    }
    return false;
  };
  for (const UnreplacedTarget& t : FindUnreplacedTargets(statement, renumbered, isLabel)) {
    // The blank goes between entries only, so a statement without targets gives the empty string
    // that many rows want.
    if (!found.empty()) found += ' ';
    found +=
        std::to_string(t.offset) + ":" + t.target + ":" + t.after + (t.twoWords ? "~" : "") + (t.number ? "#" : "");
  }
  return found;
}

// In an ON list the first target directly follows GOTO or GOSUB and is handed on, so "ON K GOTO
// ONE, TWO" reports only TWO, at 15. With GO TO in two words nothing is handed on, and the first
// target is reported too.
TEST(UnreplacedTargets, FindsTargetsThatNoKeywordHandsOn) {
  struct Case {
    std::string_view statement;
    // This decides about written numbers only: "IF N = 0 THEN 60" gives "14:60:THEN#" when true
    // and nothing when false, while names are reported with false as well.
    bool renumbered;
    std::string_view want;
  };
  // The keyword is expected as the statement spells it, "then" in lower case included. Blanks
  // around it are not needed: in "IFX=1THEN60" the number is found at 9.
  constexpr Case kCases[] = {
      // Names after THEN, ELSE, and the later targets of an ON list.
      {"IF K = 0 THEN DONE", false, "14:DONE:THEN"},
      {"IF K THEN ONE ELSE TWO", false, "10:ONE:THEN 19:TWO:ELSE"},
      {"ON K GOTO ONE, TWO", false, "15:TWO:ON ... GOTO"},
      {"ON K GOSUB A,B,XX C,D", false, "13:B:ON ... GOSUB 20:D:ON ... GOSUB"},
      {"RESTORE TABLE", false, "8:TABLE:RESTORE"},
      {"IF E THEN RUN START", false, "14:START:RUN"},
      {"RESUME AGAIN", false, "7:AGAIN:RESUME"},
      {"if k then done:print", false, "10:done:then"},
      // Written numbers only when the statements get new numbers.
      {"IF N = 0 THEN 60", true, "14:60:THEN#"},
      {"IF N = 0 THEN 60", false, ""},
      {"ON N GOTO 30, 50", true, "14:50:ON ... GOTO#"},
      {"IFX=1THEN60", true, "9:60:THEN#"},
      {"RESUME 0", true, ""},
      {"RESUME 10", true, "7:10:RESUME#"},
      // Handed on by XX, GOTO or GOSUB, or no target at all.
      {"IF K = 0 THEN XX DONE", false, ""},
      {"IF K THEN GOTO DONE ELSE GOSUB TWO", false, ""},
      {"ON K GOTO ONE, XX TWO", false, ""},
      {"ON ERROR GOTO TRAP", false, ""},
      {"IF K THEN PRINT X", false, ""},
      {"IF K THEN X = 1", false, ""},
      {"IF K THEN A(1)=2", false, ""},
      {"IF K THEN RETURN ELSE END", false, ""},
      {"RESUME NEXT", false, ""},
      {"RESTORE", false, ""},
      {"RUN \"GAME\"", false, ""},
      {"PRINT \"IF A THEN DONE\"", false, ""},
      {"PRINT \"IF A THEN DONE:\"", false, ""},
      {"DATA THEN X, ELSE Y: IF A THEN B", false, "31:B:THEN"},
      {"PRINT X REM IF A THEN DONE", false, ""},
      {"DATA \"A:THEN DONE:B\"", false, ""},
      {"LET THENX = 1", false, ""},
      {"ON K GOTO 30, 50", false, ""},
      // GO TO and GO SUB in two words: no target of theirs is replaced (marked ~).
      {"GO TO DONE", false, "6:DONE:GO TO~"},
      {"IF K THEN GO SUB DONE ELSE GO  TO ONE", false, "17:DONE:GO SUB~ 34:ONE:GO TO~"},
      {"ON K GO TO ONE, XX TWO,DONE", false, "11:ONE:ON ... GO TO~ 23:DONE:ON ... GO TO~"},
      {"GO TO 60", true, "6:60:GO TO~#"},
      {"GO TO 60", false, ""},
      {"GO TO XX DONE", false, ""},
      {"GOTO DONE: GO HOME: LET GO = TO", false, ""},
      {"PRINT \"GO TO DONE\"", false, ""},
      // A name that is no label is a statement of some BASIC.
      {"IF K THEN HGR", false, ""},
      {"IF K THEN HGR ELSE DONE", false, "19:DONE:ELSE"},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, Targets(c.statement, c.renumbered)) << "statement: " << c.statement;
  }
}

// The last value picks the wording, a label for false and a written line number for true. The
// offset 14 does not show up in either text.
TEST(UnreplacedTargets, TextSaysHowToFixIt) {
  EXPECT_EQ("label DONE after THEN is not replaced by a line number; write XX in front of it",
            UnreplacedText({14, "DONE", "THEN", false}));
  EXPECT_EQ(
      "line number 50 after ON ... GOTO keeps its written number while the statements are numbered anew; "
      "write XX in front of it",
      UnreplacedText({14, "50", "ON ... GOTO", true}));
}

// A whole keyword is matched in either case, but PRINTER, which merely begins with one, passes.
// GOTO and GOSUB count anywhere in the name, whereas XX counts only at its start, so MAXX passes.
TEST(KeywordLabels, KeywordsAndReplacedPrefixes) {
  struct Case {
    std::string_view label;
    std::string_view want;  // empty: no warning
  };
  constexpr Case kCases[] = {
      {"CLS",
       "label CLS is spelled like a BASIC keyword; if the statement CLS was meant, write a blank in front of "
       "its colon, else rename the label"},
      {"print",
       "label print is spelled like a BASIC keyword; if the statement print was meant, write a blank in "
       "front of its colon, else rename the label"},
      {"GOTOEND",
       "label GOTOEND begins with GOTO, which velprep finds inside it and takes what follows for a label; "
       "rename the label"},
      {"gosub2",
       "label gosub2 begins with GOSUB, which velprep finds inside it and takes what follows for a label; "
       "rename the label"},
      {"AGOTO",
       "label AGOTO holds GOTO, which velprep finds inside it and takes what follows for a label; "
       "rename the label"},
      {"MYgosubX",
       "label MYgosubX holds GOSUB, which velprep finds inside it and takes what follows for a label; "
       "rename the label"},
      {"XXLOOP", "label XXLOOP begins with XX, which velprep takes for its marker and deletes; rename the label"},
      {"LOOP", ""},
      {"PRINTER", ""},
      {"MAXX", ""},
      {"100", ""},
  };
  for (const Case& c : kCases) {
    // No warning comes back as an empty optional, which is turned into the table's empty string
    // here.
    EXPECT_EQ(c.want, KeywordLabelText(c.label).value_or("")) << "label: " << c.label;
  }
}

// Swapping two neighbours costs one edit, so ABCDEF and BADCFE are three apart.
TEST(LabelDistance, EditsOfLettersAnyCase) {
  struct Case {
    const char* a;
    const char* b;
    // The limit is inclusive: ABC and XYZ, three edits apart, give 3 within 3 and no value within
    // 2.
    std::size_t limit;
    std::optional<std::size_t> want;
  };
  const Case kCases[] = {
      {"LOOP", "LOOP", 1, 0},          {"loop", "LOOP", 0, 0},
      {"STRAT", "START", 1, 1},  // swapped neighbours
      {"LOP", "LOOP", 1, 1},           {"LOOPX", "LOOP", 1, 1},
      {"LOAP", "LOOP", 1, 1},          {"ABCDEF", "BADCFE", 3, 3},
      {"ABC", "XYZ", 2, std::nullopt}, {"ABC", "XYZ", 3, 3},
      {"A", "ABCD", 2, std::nullopt},  {"", "AB", 2, 2},
      {"KITTEN", "SITTING", 3, 3},     {"KITTEN", "SITTING", 2, std::nullopt},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, LabelDistance(c.a, c.b, c.limit)) << c.a << " " << c.b << " within " << c.limit;
    // The distance must not depend on the order of the names, also when their lengths differ and
    // an insertion turns into a deletion.
    EXPECT_EQ(c.want, LabelDistance(c.b, c.a, c.limit)) << c.b << " " << c.a << " within " << c.limit;
  }
  EXPECT_EQ("", DidYouMean({}));
  EXPECT_EQ("did you mean A?", DidYouMean({"A"}));
  EXPECT_EQ("did you mean A or B?", DidYouMean({"A", "B"}));
  // Commas part all names but the last two, which "or" joins with no comma before it.
  EXPECT_EQ("did you mean A, B or C?", DidYouMean({"A", "B", "C"}));
}

TEST(WarningForm, FileLineColumnSeverityTextAndName) {
  EXPECT_EQ("game.bas:7:15: warning: label DONE after THEN is not replaced [-Wunreplaced]",
            FormatWarning("game.bas", {WarningKind::kUnreplaced, 7, 15, "label DONE after THEN is not replaced"}));
  // The cast relies on the kinds being numbered from 0 without gaps. Going from kind to name and
  // back also fails if two kinds share a name, since a name leads back to one kind only.
  for (std::size_t i = 0; i < kWarningKinds; ++i) {
    const auto kind = static_cast<WarningKind>(i);
    EXPECT_EQ(kind, WarningNamed(WarningName(kind)));
  }
  // Names are matched with their case, and a word that names no kind gives an empty optional.
  EXPECT_EQ(std::nullopt, WarningNamed("Unreplaced"));
  EXPECT_EQ(std::nullopt, WarningNamed("error"));
}

}  // namespace
}  // namespace velprep
