// The warning check on whole runs: each warning on the program that shows it, silence on
// programs that are right, every diagnostic placed at its line and column, and the
// reports passed on unchanged to the reporter behind it.
#include "checks/warning_check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "model/document.h"

namespace velprep {
namespace {

// Records what reaches it, to prove the check passes every report on.
class Recorder : public Reporter {
 public:
  // Each call appends one bracketed entry, so the log holds the order of the calls as well as what
  // they carried. A pass other than kRead is logged as [write].
  void PassStarted(Pass pass) override { log += pass == Pass::kRead ? "[read]" : "[write]"; }
  void Report(const Diagnostic& diagnostic) override { log.append("[").append(diagnostic.Text()).append("]"); }
  void Total(std::uint64_t errors) override { log += "[total " + std::to_string(errors) + "]"; }
  // Of a replacement only the label is logged, so a test on the log sees that a reference was
  // replaced and in which order, but not where it stood.
  void ReferenceReplaced(const Replacement& replacement) override {
    log.append("[").append(replacement.label).append("]");
  }
  std::string log;
};

// The two sides of one run: `located` is what the check worked out itself, `passedOn` is what it
// handed to the reporter behind it.
struct Checked {
  std::string located;  // warnings and diagnostics, one line each, ordered as the driver orders them
  std::string passedOn;
};

// Runs `source` through both passes with the check as their reporter and a Recorder behind it.
// With the default start and step the statements are numbered 100, 110, 120 and so on, so a
// warning that says "replaced by 100" speaks of the first statement. The written output and the
// answer of RunPasses are dropped: a test sees only what was reported.
Checked Check(const std::string& source, std::uint16_t options = kDefaultOptions, std::int16_t start = 100,
              std::int16_t step = 10, WarningsShown shown = WarningsShown()) {
  VelBasicDocument document(options, start, step);
  Recorder recorder;
  // The check is built while the document is still empty and follows the program as the passes
  // report to it, so its results are read only after RunPasses.
  WarningCheck check(recorder, document, shown);
  std::istringstream input(source);
  std::ostringstream output;
  RunPasses(document, input, output, check);
  Checked checked;
  // The warnings come as one block in front of the diagnostics, whatever their lines, so an
  // expected text lists its "error:" lines last.
  for (const Warning& warning : check.Warnings()) checked.located += FormatWarning("p.bas", warning) + "\n";
  for (const LocatedDiagnostic& d : check.Diagnostics()) {
    checked.located += FormatLocated("p.bas", d.inputLine, d.column, "error", d.text) + "\n";
  }
  // The recorder ends with this function, so its log is copied out.
  checked.passedOn = recorder.log;
  return checked;
}

// The whole text is compared, so an example fails on a warning too many as well as on one missing.
// That is why most examples also carry a plain GOTO or GOSUB to their label: without it the
// unused-label warning would join the expected one.
TEST(WarningCheck, EachWarningOnItsExample) {
  struct Case {
    std::string_view what;
    std::string_view source;
    std::string_view want;
  };
  // Columns count from 1 in the source line as written, leading blanks included. In "  IF K = 0
  // THEN START" the IF stands at column 3, THEN at 12 and START at 17, hence "2:17". A misplaced
  // keyword or marker is placed at its own first character, while the error about its label points
  // behind it: in "L: MAXX = 5" the XX is at column 6 and the error at column 9.
  constexpr Case kCases[] = {
      {"a label after THEN without XX", "START: INPUT K\n  IF K = 0 THEN START\n  GOTO START\n",
       "p.bas:2:17: warning: label START after THEN is not replaced by a line number; write XX in front of it "
       "[-Wunreplaced]\n"},
      {"the second target of an ON list", "ONE: PRINT 1\nTWO: ON K GOTO ONE, TWO\n  GOSUB TWO\n",
       "p.bas:2:21: warning: label TWO after ON ... GOTO is not replaced by a line number; write XX in front of it "
       "[-Wunreplaced]\n"},
      {"GOTO inside a string", "START: PRINT \"PRESS A KEY TO GOTO START\"\n",
       "p.bas:1:30: warning: GOTO inside a string literal: the label START after it was replaced by 100 "
       "[-Win-string]\n"},
      {"a marker inside a string whose label is not found", "L: PRINT \"CHAPTER XXI\"\n  GOTO L\n",
       "p.bas:1:19: warning: XX inside a string literal: the marker was deleted, and no label after it was found "
       "[-Win-string]\n"
       "p.bas:1:22: error: Label Not Found: no label follows XX\n"},
      {"the marker as a variable name", "L: FOR XX=1 TO 9: NEXT\n  GOTO L\n",
       "p.bas:1:8: warning: XX inside the word XX=1: the marker was deleted, and no label after it was found "
       "[-Win-name]\n"
       "p.bas:1:11: error: Label Not Found: 1\n"},
      {"the marker at the end of a name", "L: MAXX = 5\n  GOTO L\n",
       "p.bas:1:6: warning: XX inside the word MAXX: the marker was deleted, and no label after it was found "
       "[-Win-name]\n"
       "p.bas:1:9: error: Label Not Found: no label follows XX\n"},
      {"GOTO at the front of a longer word", "L: CALL GOTOXY(1,2)\n  GOTO L\n",
       "p.bas:1:9: warning: GOTO inside the word GOTOXY(1,2): no label after it was found [-Win-name]\n"
       "p.bas:1:13: error: Label Not Found: XY\n"},
      {"GOTO inside a string, its label not found", "L: PRINT \"GOTO X\"\n  GOTO L\n",
       "p.bas:1:11: warning: GOTO inside a string literal: no label after it was found [-Win-string]\n"
       "p.bas:1:16: error: Label Not Found: X\n"},
      {"a number in front is no word", "S: RETURN\n  IF A=1GOSUB S\n", ""},
      {"the label nearest to one not found", "START: PRINT 1\n  GOTO STRAT\n  GOTO START\n",
       "p.bas:2:8: error: Label Not Found: STRAT; did you mean START?\n"},
      {"letter case ignored, every one of the nearest",
       "Loop1: PRINT\nLOOP2: PRINT\nLOOPS: GOTO LOOP: GOTO Loop1\n"
       "  GOTO LOOP2: GOTO LOOPS\n",
       "p.bas:3:13: error: Label Not Found: LOOP; did you mean Loop1, LOOP2 or LOOPS?\n"},
      {"nothing near", "TOP: PRINT\n  GOTO FARAWAY: GOTO TOP\n", "p.bas:2:8: error: Label Not Found: FARAWAY\n"},
      {"a written number is offered nothing", "10 PRINT\n20 GOTO 11\n", "p.bas:2:9: error: Label Not Found: 11\n"},
      {"GOSUB at the end of a longer word", "S: RETURN\n  XGOSUB S\n",
       "p.bas:2:4: warning: GOSUB inside the word XGOSUB: the label S after it was replaced by 100 [-Win-name]\n"},
      {"GO TO in two words", "TOP: INPUT A\n  IF A THEN GO TO TOP\n  GOTO TOP\n",
       "p.bas:2:19: warning: label TOP after GO TO is not replaced by a line number; write GOTO in one word, or XX "
       "in front of it [-Wgo-to]\n"},
      {"GO SUB in two words", "S: RETURN\n  GO SUB S: GOSUB S\n",
       "p.bas:2:10: warning: label S after GO SUB is not replaced by a line number; write GOSUB in one word, or XX "
       "in front of it [-Wgo-to]\n"},
      {"a label nothing refers to", "START: PRINT 1\n  END\n",
       "p.bas:1:1: warning: label START is defined but nothing refers to it [-Wunused-label]\n"},
      {"a statement taken for a label", "  CLS:PRINT 1\n  GOTO CLS\n",
       "p.bas:1:3: warning: label CLS is spelled like a BASIC keyword; if the statement CLS was meant, write a blank "
       "in front of its colon, else rename the label [-Wlabel-is-keyword]\n"},
      {"a label that begins with GOTO", "GOTOEND: END\n  GOSUB GOTOEND\n",
       "p.bas:1:1: warning: label GOTOEND begins with GOTO, which velprep finds inside it and takes what follows for "
       "a label; rename the label [-Wlabel-is-keyword]\n"
       "p.bas:2:9: warning: GOTO inside the word GOTOEND: no label after it was found [-Win-name]\n"
       "p.bas:2:13: error: Label Not Found: END\n"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, Check(std::string(c.source)).located) << c.what;
}

// The same program is run twice, and only the numbering differs. Numbered anew from 1000 in steps
// of 5, the statement written as 60 is the sixth and becomes 1025, so a THEN 60 left as it stands
// no longer names it. The first target of the ON list, 40, is followed and gives no warning; the
// second, 50, is not.
TEST(WarningCheck, WrittenNumbersThatKeepTheirNumber) {
  const std::string numbered =
      "10 INPUT N\n20 IF N = 0 THEN 60\n30 ON N GOTO 40, 50\n40 GOTO 10\n50 GOSUB 60\n60 END\n";
  // Numbered as written: every number still names its line.
  EXPECT_EQ("", Check(numbered).located);
  // Numbered anew: GOTO and GOSUB targets follow, THEN and the later ON targets do not.
  EXPECT_EQ(
      "p.bas:2:18: warning: line number 60 after THEN keeps its written number while the statements are numbered "
      "anew; write XX in front of it [-Wunreplaced]\n"
      "p.bas:3:18: warning: line number 50 after ON ... GOTO keeps its written number while the statements are "
      "numbered anew; write XX in front of it [-Wunreplaced]\n",
      Check(numbered, kDefaultOptions | OptAutoNumber, 1000, 5).located);
}

// Guards against false alarms. Each label here is referred to in a way that is replaced, so
// neither the unreplaced nor the unused-label warning has a cause, and a GO TO inside a string
// must not count as the two-word keyword.
TEST(WarningCheck, SilentOnProgramsThatAreRight) {
  constexpr std::string_view kClean[] = {
      "START: INPUT K\n  IF K = 0 THEN XX DONE\n  ON K GOSUB ONE, XX TWO\n  GOTO START\nONE: RETURN\nTWO: RETURN\n"
      "DONE: END\n",
      "LOOP: PRINT \"TEXT WITH X AND GO TO\"\n  IF A THEN GOTO LOOP ELSE GOSUB SUB\nSUB: RETURN\n",
      "  RESTORE XX TABLE\nTABLE: DATA 1, 2\n  RESUME NEXT\n",
      // The marker written against the keyword whose target it hands on.
      "TOP: INPUT A\n  IF A THENXX TOP ELSEXX TOP\n  IF A=1THENXX TOP\n  RESTOREXX TOP: GOTO TOP\n",
      // Remarks are dropped without -R, and what stands in them with them.
      "TOP: PRINT 1: REM GOTO TOP\n  GOTO TOP\n",
      "TOP: PRINT 1: REMARK GOTO TOP\n  GOTO TOP\n",
  };
  // The source itself serves as the failure message, since these programs carry no description.
  for (const std::string_view source : kClean) EXPECT_EQ("", Check(std::string(source)).located) << source;
}

// With the drop option cleared the remarks reach the output, and a reference in them is replaced
// like one in code. GOSUB LATER stands in quotes behind a REM, and is expected as a remark, not as
// a string: the remark begins first and takes in the quotes. The second program has the opposite
// case, a REM in quotes that begins no remark.
TEST(WarningCheck, ReplacementsInsideRemarksKeptByR) {
  const std::uint16_t keepRemarks = kDefaultOptions & ~OptDropRem;
  EXPECT_EQ(
      "p.bas:2:19: warning: GOTO inside a remark: the label TOP after it was replaced by 100 [-Win-remark]\n"
      "p.bas:2:33: warning: XX inside a remark: the marker was deleted and the label TOP after it replaced by 100 "
      "[-Win-remark]\n"
      "p.bas:3:8: warning: GOSUB inside a remark: no label after it was found [-Win-remark]\n"
      "p.bas:3:14: error: Label Not Found: LATER\n",
      Check("TOP: INPUT A\n  PRINT : REM SEE GOTO TOP, AND XX TOP\n  REM \"GOSUB LATER\"\n  GOTO TOP\n", keepRemarks)
          .located);
  // Before the remark, and in a word that only begins like one, nothing is said.
  EXPECT_EQ("", Check("TOP: GOTO TOP: REMARK = 1: PRINT \"REM\"; TOP\n  GOSUB TOP: REM\n", keepRemarks).located);
}

// Places must be those of the source line, although the statement has changed by the time a fault
// is found.
TEST(WarningCheck, PlacesEveryDiagnostic) {
  struct Case {
    std::string_view what;
    std::string_view source;
    std::uint16_t options;
    std::string_view want;
  };
  // In the first case each replaced A grows by two characters to 100, and two blanks stand before
  // NOWHERE; the column must still be 26, counted in the source. Where no label follows, as in the
  // second case, there is nothing to point at but the keyword, so the place is that of the last
  // GOTO, column 17.
  constexpr Case kCases[] = {
      {"not found, behind replaced references", "A: GOTO A:GOSUB A:GOSUB  NOWHERE\n", kDefaultOptions,
       "p.bas:1:26: error: Label Not Found: NOWHERE\n"},
      {"no label after the keyword, with blanks kept", "A:   GOTO A :   GOTO   \n", kDefaultOptions & ~OptCompactSpace,
       "p.bas:1:17: error: No Label after GOTO\n"},
      {"a duplicate at its own line, naming the first", "L1: PRINT\nL1:\n  GOTO L1\n", kDefaultOptions,
       "p.bas:2:1: error: Duplicate Label Found: L1, first defined on line 1\n"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, Check(std::string(c.source), c.options).located) << c.what;
  // A limit concerns the statement as a whole: its first character.
  const std::string tooLong = "X: PRINT \"" + std::string(160, 'A') + "\"\n  GOTO X\n";
  // The statement comes to 172 characters: 4 for "100 ", 7 for PRINT with its blank and opening
  // quote, 160 letters and the closing quote. It begins behind "X: ", hence column 4.
  EXPECT_EQ("p.bas:1:4: error: Maximum Char. Per Line(160) Reached\n", Check(tooLong).located);
}

TEST(WarningCheck, DefaultWarningsAtTheSamePlacesWithoutTheLabelPlaces) {
  // Shown as without any option, the check keeps the places of the lines that may hold a
  // reference or a target only; each default warning stands where it stands with all on.
  const std::string source =
      "START:  INPUT K\n\n   \nSPARE:\n  IF K = 0 THEN START\n  PRINT \"GOTO START\": go sub SPARE\n"
      "  MAXX = 1: ON K GOSUB START, SPARE\n  GOTO START\n";
  // Blanks squeezed or kept and remarks dropped or kept change how a written statement differs
  // from its source line, and so how a place is traced back.
  const std::uint16_t options[] = {kDefaultOptions, kDefaultOptions & ~OptCompactSpace, kDefaultOptions & ~OptDropRem};
  for (const std::uint16_t option : options) {
    // The run with everything on also gives unused-label warnings and errors, which the default
    // run does not show. Both results go through this filter so that only the warnings common to
    // the two settings are compared.
    const auto warningsOnByDefault = [](const std::string& located) {
      std::string kept;
      std::istringstream lines(located);
      for (std::string line; std::getline(lines, line);) {
        if (line.find("-Wunused-label") == std::string::npos && line.find("error:") == std::string::npos) {
          kept += line + "\n";
        }
      }
      return kept;
    };
    const std::string all = warningsOnByDefault(Check(source, option).located);
    EXPECT_EQ(5, std::count(all.begin(), all.end(), '\n')) << all;
    const WarningsShown byDefault{WarningsOffByDefault(), false};
    EXPECT_EQ(all, warningsOnByDefault(Check(source, option, 100, 10, byDefault).located)) << "options " << option;
  }
}

// Without the label warnings and the located diagnostics the check keeps only the lines
// that may give a warning, and follows no other statement through its replacements: on
// programs made of pieces that give each default warning, and lines beside them that
// give none, it must find the same warnings at the same places, and the same labels
// referenced, as when it keeps every line.
TEST(WarningCheck, KeepingOnlyTheLinesThatMayWarnMissesNoWarning) {
  // clang-format off
  const std::vector<std::string> pieces = {
      "GOTO A", "GOSUB B", "XX A", "XXA", "goto a", "Gosub LOOP", "xx loop", "GO TO A", "GO SUB B", "go\tto A",
      "X=1:GOTO A:GOTO A", "XGOTO A", "1GOTO A", "A_GOTO B", "GOTOXY", "GOSUBX", "GOTO_A", "MAXX = 1",
      "FOR XX=1 TO 2", "XX\xC3\xA9", "PRINT \"GOTO A\"", "PRINT \"XX A\" : GOTO B", "PRINT \"open GOTO A",
      "REM GOTO A", "PRINT 1 REM GOSUB B", "ON K GOTO A, B", "ON K GOSUB A,XX B", "ON K GO TO A, B",
      "IF K THEN A", "IF K THEN XX A", "IF K THEN PRINT ELSE B", "RESTORE A", "RUN B", "RESUME LOOP", "RESUME 0",
      "THENXX A", "DATA GOTO A", "PRINT A,B: GOTO A", "PRINT \xC3\xA9: GOTO A", "GOTO", "XX", "GOTO NOPE",
      "XX NOPE", "PRINT 1", "A = B + 1", "GOTO 100", "IF K THEN 20", "PRINT \"A\" GOTO \"B\" GOTO A",
      "PRINT \"\" : XX B", "PRINT \"Q\"\"GOSUB B\"",
  };
  // The empty prefix is listed twice to make lines without a label more frequent, two in nine. The
  // last two entries put a quote behind a digit, so that the quote count of a line is already odd
  // where its statement begins.
  const std::vector<std::string> labels = {"", "", "A: ", "B:", "LOOP:\t", "20 ", "  A: ", "3\"0 ", "4\" "};
  // clang-format on
  std::mt19937 random(20261231);
  // Needs a list that is not empty, since the draw is taken modulo its size.
  const auto any = [&](const std::vector<std::string>& from) { return from[random() % from.size()]; };
  const std::uint16_t optionSets[] = {kDefaultOptions, kDefaultOptions & ~OptCompactSpace,
                                      kDefaultOptions & ~OptDropRem, kDefaultOptions | OptAllTargets};
  const WarningsShown byDefault{WarningsOffByDefault(), false};
  // Differs from `byDefault` in the located diagnostics alone, which make the check keep every
  // line. The label warnings stay off in both, so the two results can be compared whole, without a
  // filter.
  WarningsShown every = byDefault;
  every.diagnostics = true;
  // Diagnostics are left out of the result because only one of the two settings gives them. The
  // count of labels referenced is put at the end, so a reference missed without a warning shows as
  // well.
  const auto run = [](const std::string& source, std::uint16_t options, WarningsShown shown) {
    VelBasicDocument document(options, 10, 10);
    Reporter silent;
    WarningCheck check(silent, document, shown);
    std::istringstream input(source);
    std::ostringstream output;
    RunPasses(document, input, output, check);
    std::string found;
    for (const Warning& warning : check.Warnings()) found += FormatWarning("p.bas", warning) + "\n";
    return found + "labels referenced: " + std::to_string(check.LabelsReferenced()) + "\n";
  };
  std::size_t warnings = 0;
  // The seed is fixed, so a failing program comes up again when the same build is run again. Each
  // program has 1 to 12 lines of one to three pieces, and about one line in four ends in CR LF.
  for (int program = 0; program < 400; ++program) {
    std::string source;
    for (std::size_t line = random() % 12 + 1; line > 0; --line) {
      source += any(labels) + any(pieces);
      for (std::size_t more = random() % 3; more > 0; --more) source += (random() % 2 ? " : " : ":") + any(pieces);
      source += random() % 4 == 0 ? "\r\n" : "\n";
    }
    // Taken in turn rather than drawn, so each of the four option sets gets exactly 100 of the 400
    // programs.
    const std::uint16_t options = optionSets[program % std::size(optionSets)];
    const std::string all = run(source, options, every);
    EXPECT_EQ(all, run(source, options, byDefault)) << "options " << options << ":\n" << source;
    // Each warning takes one line, and the line with the label count is taken off: a result of
    // three line ends stands for two warnings.
    warnings += static_cast<std::size_t>(std::count(all.begin(), all.end(), '\n')) - 1;
  }
  // The comparison means something only when the programs give warnings enough.
  EXPECT_GT(warnings, 400u);
}

// A replaced reference is passed on by its label and NOWHERE by its diagnostic, in the order of
// the statements and between the start of the write pass and the total. The diagnostic must keep
// its own wording, with "Input File Line # 2", and not the located form the check makes of it.
TEST(WarningCheck, PassesEveryReportOn) {
  const Checked checked = Check("A: GOTO A\n  GOTO NOWHERE\n");
  EXPECT_EQ("[read][write][A][**Error**  Label Not Found!  Input File Line # 2][total 1]", checked.passedOn);
}

}  // namespace
}  // namespace velprep
