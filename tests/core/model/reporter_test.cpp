// What the passes report, in the order they report it: the passes' start and end, each
// label as it is bound, each reference replaced, each diagnostic with its kind, input
// line, label and column, and the total.
#include "model/reporter.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

#include "model/document.h"
#include "support/test_support.h"

namespace velprep {
namespace {

// Spells a keyword the way the expected logs do. The switch has no default, so a value outside the
// four cases falls through to "?" and shows up as a mismatch in the log instead of leaving the
// function without a result.
const char* KeywordName(ReferenceKeyword keyword) {
  switch (keyword) {
    case ReferenceKeyword::kGoto: return "GOTO";
    case ReferenceKeyword::kGosub: return "GOSUB";
    case ReferenceKeyword::kMarker: return "XX";
    case ReferenceKeyword::kLineNumberPlace: return "place";
  }
  return "?";
}

// A column equal to Diagnostic::kUnknown prints as "-", which keeps "no column given" apart from a
// real column 0, as for a GOSUB that opens its statement.
std::string Column(std::size_t column) { return column == Diagnostic::kUnknown ? "-" : std::to_string(column); }

// Writes every event on a line of its own.
class EventLog : public Reporter {
 public:
  bool WantsEvents() const override { return true; }
  void PassStarted(Pass pass) override { log_ << (pass == Pass::kRead ? "read\n" : "write\n"); }
  void PassFinished(Pass pass) override { log_ << (pass == Pass::kRead ? "read done\n" : "write done\n"); }
  // Writes the fields common to all kinds first, then the parts that belong to certain kinds, and
  // the message text last. The kind is logged as its number, so renumbering DiagnosticKind changes
  // the expected texts: 0 is a label not found, 1 a missing label and 5 a duplicate.
  void Report(const Diagnostic& d) override {
    log_ << "diagnostic " << static_cast<int>(d.kind) << " line " << d.inputLine << " label [" << d.label << "] column "
         << Column(d.statementColumn);
    // Only a refused reference has a keyword to show. When no label follows it, the statement
    // column is the keyword's own: the GOTO ending "PRINT 1: GOTO" gives 9 for both.
    if (d.kind == DiagnosticKind::kLabelNotFound || d.kind == DiagnosticKind::kNoLabel) {
      log_ << " after " << KeywordName(d.keyword) << " at " << Column(d.keywordColumn)
           << (d.insideString ? " in-string" : "");
    }
    if (d.kind == DiagnosticKind::kDuplicateLabel) {
      log_ << " at " << d.labelLine << ":" << d.lineColumn << " first "
           << (d.firstDefinition ? std::to_string(d.firstDefinition->inputLineNumber) : "none");
    }
    // "stored" tells whether the diagnostic carries a statement. In the table below only the
    // duplicates come without one.
    log_ << " stored " << (d.statement ? "yes" : "no") << " text " << d.Text() << "\n";
  }
  void Total(std::uint64_t errors) override { log_ << "total " << errors << "\n"; }
  void LabelBound(const LabelBinding& b) override {
    log_ << "bound " << b.label << " at " << b.labelLine << ":" << b.lineColumn << " to line "
         << b.statement->inputLineNumber << "\n";
  }
  // The two columns are those of the keyword and of its label, counted in the statement without
  // the labels in front of it. They refer to the text as it stood when the search for that keyword
  // began. In "GOTO A:GOTO NOWHERE:XX B" the second GOTO is at 7 although A has already become
  // 100, but XX, searched for later, is at 22 and not 20, since the text has grown by two
  // characters.
  void ReferenceReplaced(const Replacement& r) override {
    log_ << "replaced " << KeywordName(r.keyword) << " line " << r.inputLine << " at " << r.keywordColumn << "/"
         << r.labelColumn << " " << r.label << "=" << r.number << (r.insideString ? " in-string" : "")
         << (r.insideWord ? " in-word" : "") << " target " << r.target->inputLineNumber << "\n";
  }
  std::string Text() const { return log_.str(); }

 protected:
  // Lets a derived log put text in front of an event while the stream itself stays private.
  void Log(const std::string& text) { log_ << text; }

 private:
  std::ostringstream log_;
};

// One input with its options and the complete log expected from both passes, so an extra, missing
// or reordered event fails the case.
struct Case {
  std::string_view name;
  std::string_view input;
  std::uint16_t options;
  std::string_view want;
};

// Within a statement the events come keyword by keyword, GOTO before GOSUB before XX, and from
// left to right only within one keyword. That is why the refusal at column 22 precedes the one at
// 16 in the case with GOTOX. The total covers the write pass: the duplicate labels and the line
// number limit, both reported while reading, leave it at 0.
const Case kCases[] = {
    {"labels alone and in front, references of all three keywords",
     "START:\n  Loop: PRINT 1\n  ON X GOTO START,XX loop\n  gosub Start\n", kDefaultOptions,
     "read\n"
     "bound START at 1:0 to line 2\n"
     "bound Loop at 2:2 to line 2\n"
     "read done\n"
     "write\n"
     "replaced GOTO line 3 at 5/10 START=100 target 2\n"
     "replaced XX line 3 at 14/17 loop=100 target 2\n"
     "replaced GOSUB line 4 at 0/6 Start=100 target 2\n"
     "total 0\n"
     "write done\n"},
    {"columns count in the text as each keyword's replacement finds it", "A: PRINT\nB: GOTO A:GOTO   NOWHERE:XX B\n",
     kDefaultOptions,
     "read\n"
     "bound A at 1:0 to line 1\n"
     "bound B at 2:0 to line 2\n"
     "read done\n"
     "write\n"
     "replaced GOTO line 2 at 0/5 A=100 target 1\n"
     "diagnostic 0 line 2 label [NOWHERE] column 12 after GOTO at 7 stored yes text **Error**  Label Not Found!  Input "
     "File Line # 2\n"
     "replaced XX line 2 at 22/25 B=110 target 2\n"
     "total 1\n"
     "write done\n"},
    {"inside a string and inside a word", "L: PRINT \"GOTO L\": XGOTO L: GOTO L\n", kDefaultOptions,
     "read\n"
     "bound L at 1:0 to line 1\n"
     "read done\n"
     "write\n"
     "replaced GOTO line 1 at 7/12 L=100 in-string target 1\n"
     "replaced GOTO line 1 at 17/22 L=100 in-word target 1\n"
     "replaced GOTO line 1 at 25/30 L=100 target 1\n"
     "total 0\n"
     "write done\n"},
    // The character after a marker is passed over, a quote too, and still counts.
    {"a quote after a marker counts", "L: PRINT XX\"L XX L\"\n", kDefaultOptions,
     "read\n"
     "bound L at 1:0 to line 1\n"
     "read done\n"
     "write\n"
     "replaced XX line 1 at 6/9 L=100 target 1\n"
     "replaced XX line 1 at 11/14 L=100 in-string target 1\n"
     "total 0\n"
     "write done\n"},
    // A label read after a keyword that a label begins with is refused for each keyword.
    {"refused references inside a string and inside a label", "PRINT \"GOTO X\": GOSUB GOTOX: PRINT \"XX\"\n",
     kDefaultOptions,
     "read\n"
     "read done\n"
     "write\n"
     "diagnostic 0 line 1 label [X] column 12 after GOTO at 7 in-string stored yes text "
     "**Error**  Label Not Found!  Input File Line # 1\n"
     "diagnostic 0 line 1 label [X] column 26 after GOTO at 22 stored yes text "
     "**Error**  Label Not Found!  Input File Line # 1\n"
     "diagnostic 0 line 1 label [GOTOX] column 22 after GOSUB at 16 stored yes text "
     "**Error**  Label Not Found!  Input File Line # 1\n"
     "diagnostic 1 line 1 label [] column 36 after XX at 36 in-string stored yes text "
     "**Error**  No Label!  Input File Line # 1\n"
     "total 4\n"
     "write done\n"},
    {"keywords without a label", "PRINT 1: GOTO\nGOSUB   \nXX\n", kDefaultOptions,
     "read\n"
     "read done\n"
     "write\n"
     "diagnostic 1 line 1 label [] column 9 after GOTO at 9 stored yes text **Error**  No Label!  Input File Line # 1\n"
     "diagnostic 1 line 2 label [] column 0 after GOSUB at 0 stored yes text **Error**  No Label!  Input File Line # "
     "2\n"
     "diagnostic 1 line 3 label [] column 0 after XX at 0 stored yes text **Error**  No Label!  Input File Line # 3\n"
     "total 3\n"
     "write done\n"},
    {"a duplicate label keeps its first definition", "A: PRINT 1\n\n  A:\nB:\na: PRINT 2\n", kDefaultOptions,
     "read\n"
     "bound A at 1:0 to line 1\n"
     "diagnostic 5 line 5 label [A] column - at 3:2 first 1 stored no text "
     "**Error**  Duplicate Label Found!  Input File Line # 5\n"
     "bound B at 4:0 to line 5\n"
     "diagnostic 5 line 5 label [a] column - at 5:0 first 1 stored no text "
     "**Error**  Duplicate Label Found!  Input File Line # 5\n"
     "read done\n"
     "write\n"
     "total 0\n"
     "write done\n"},
    {"the line length while writing",
     "PRINT "
     "\"AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
     "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA\"\n",
     kDefaultOptions,
     "read\n"
     "read done\n"
     "write\n"
     "diagnostic 3 line 1 label [] column - stored yes text "
     "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"
     "total 1\n"
     "write done\n"},
    {"a limit while reading", "30001 PRINT\n", kDefaultOptions,
     "read\n"
     "diagnostic 2 line 1 label [] column - stored yes text "
     "**Error**  Maximum Line #(30000) Reached!  Input File Line # 1\n"
     "read done\n"
     "write\n"
     "total 0\n"
     "write done\n"},
};

// Each case gets a fresh log and document, since both gather state over a run. The same input then
// goes through RunInMemory to compare the output and both error counts.
TEST(Reporter, EventsInTheOrderRaised) {
  for (const Case& c : kCases) {
    EventLog log;
    VelBasicDocument document(c.options, kDefaultStartNumber, kDefaultStep);
    std::istringstream in{std::string(c.input)};
    std::ostringstream out;
    RunPasses(document, in, out, log);
    EXPECT_EQ(c.want, log.Text()) << c.name;
    // Following the events changes nothing in what is written.
    const testing::InMemoryRun plain = testing::RunInMemory(std::string(c.input), c.options);
    EXPECT_EQ(plain.output, out.str()) << c.name;
    EXPECT_EQ(plain.errorTotal, document.errorTotal) << c.name;
    EXPECT_EQ(plain.consoleOnlyErrors, document.consoleOnlyErrors) << c.name;
  }
}

// A reporter that takes refused references in rows hears each row once, with its count,
// where the first of the row would have been reported: before the replacement that ends
// it and before the other kind of refusal.
class RowLog : public EventLog {
 public:
  // Refusing single reports, whatever the line, is what makes refusals arrive through
  // ReportRepeated.
  bool WantsEachRefusalIn(const VelBasicLine&) const override { return false; }
  // Logs the count and then goes through the inherited Report, so a row has the same format as a
  // single diagnostic and differs only in its prefix.
  void ReportRepeated(const Diagnostic& d, std::uint64_t count) override {
    Log("row of " + std::to_string(count) + ": ");
    Report(d);
  }
};

// The second line gives four rows. GOTO M and GOTO N form a row of 2, ended by the replaced GOTO
// L; the later GOTO M is a row of 1. XX P and XX Q form another row of 2, and the bare XX is a row
// of its own because its kind differs.
TEST(Reporter, RefusalsInRows) {
  const std::string input =
      "L: PRINT\n"
      "GOTO M:GOTO N:GOTO L:GOTO M:GOSUB L:XX P:XX Q:XX\n";
  VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
  std::istringstream in(input);
  std::ostringstream out;
  RowLog log;
  RunPasses(document, in, out, log);
  // A row may stand for several labels at different places, so its label is empty and its columns
  // are unknown.
  const std::string row = "diagnostic 0 line 2 label [] column - after ";
  const std::string notFound = " at - stored yes text **Error**  Label Not Found!  Input File Line # 2\n";
  EXPECT_EQ(
      "read\nbound L at 1:0 to line 1\nread done\nwrite\n"
      "row of 2: " +
          row + "GOTO" + notFound +
          "replaced GOTO line 2 at 14/19 L=100 target 1\n"
          "row of 1: " +
          row + "GOTO" + notFound +
          "replaced GOSUB line 2 at 30/36 L=100 target 1\n"
          "row of 2: " +
          row + "XX" + notFound +
          "row of 1: diagnostic 1 line 2 label [] column - after XX at - stored yes text "
          "**Error**  No Label!  Input File Line # 2\n"
          "total 6\nwrite done\n",
      log.Text());
  // The stored diagnostics and the output are those of a run that reports each refusal.
  EXPECT_EQ(testing::RunInMemory(input).output, out.str());
  // The total counts references, not rows: 2 + 1 + 2 + 1 = 6.
  EXPECT_EQ(6u, document.errorTotal);
}

// A bare reporter runs both passes silently and the output is the same.
TEST(Reporter, ABareReporterGivesTheSameOutput) {
  const std::string input = "L: PRINT\nGOTO L: GOTO M\n";
  VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
  document.clock = [] { return std::uint64_t{12345}; };
  std::istringstream in(input);
  std::ostringstream out;
  Reporter silent;
  RunPasses(document, in, out, silent);
  EXPECT_EQ(testing::RunInMemory(input).output, out.str());
  // The refused GOTO M is counted in the document itself, so the count does not depend on a
  // reporter that listens.
  EXPECT_EQ(1u, document.errorTotal);
}

// The messages that reach the console only, worded as the console shows them.
TEST(Reporter, ConsoleOnlyTexts) {
  // A line number above 65535 shows that the input line is not cut to 16 bits on its way into the
  // text.
  Diagnostic duplicate(DiagnosticKind::kDuplicateLabel, 70000);
  EXPECT_EQ("**Error**  Duplicate Label Found!  Input File Line # 70000", duplicate.Text());
  // Built without an input line, and its message names none. It also has a single space after
  // "**Error**" where the other messages have two.
  EXPECT_EQ("**Error** Maximum Output File Size Reached(30000 Bytes)!",
            Diagnostic(DiagnosticKind::kOutputTooLarge).Text());
}

}  // namespace
}  // namespace velprep
