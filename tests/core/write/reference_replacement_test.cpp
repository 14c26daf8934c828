// Reference replacement: the label after GOTO, GOSUB and the XX marker becomes the number
// of the line it names. The three keywords run in the order the write pass uses, each
// on the text the one before left, with letter case ignored.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/document.h"
#include "rules.h"
#include "scramble/scrambler.h"
#include "support/test_support.h"
#include "text/char_class.h"

namespace velprep {
namespace {

using testing::ConsoleRecorder;

constexpr std::uint64_t kInputLine = 9;
const std::string kNotFound = rules::DiagnosticLine(rules::kLabelNotFound, kInputLine);
const std::string kNoLabel = rules::DiagnosticLine(rules::kNoLabel, kInputLine);

// The console, asking for each refused reference on its own.
class EveryRefusalRecorder : public ConsoleRecorder {
 public:
  bool WantsEachRefusalIn(const VelBasicLine&) const override { return true; }
};

struct Case {
  std::string_view input;
  std::string_view want;
  std::vector<std::string> wantErrors;
};

class ReferenceReplacementTest : public ::testing::Test {
 protected:
  // Adds a line numbered `number` to the document and names it `label`.
  void AddLabel(std::string_view label, std::int16_t number) {
    document.lines.push_back(std::make_unique<VelBasicLine>(number, "PRINT", 1));
    ASSERT_TRUE(document.labels.AddLabel(label, document.lines.back().get())) << label;
  }

  // Runs the three replacements of the write pass on `text`; checks the diagnostics
  // stored and echoed against `wantErrors` and answers the text left.
  // The console takes the refusals in rows; a reporter that wants each of them must get
  // the same texts, stored the same.
  std::string Got(std::string_view text, const std::vector<std::string>& wantErrors) {
    std::string echoed;
    for (const std::string& e : wantErrors) echoed.append(e).append("\n");
    std::string left[2];
    for (const bool eachRefusal : {false, true}) {
      VelBasicLine line(10, text, kInputLine);
      EveryRefusalRecorder each;
      ConsoleRecorder rows;
      ConsoleRecorder& console = eachRefusal ? each : rows;
      document.ReplaceReferences("GOTO", line, console);
      document.ReplaceReferences("GOSUB", line, console);
      document.ReplaceReferences("XX", line, console);
      EXPECT_EQ(wantErrors, line.errors) << "input: " << text << (eachRefusal ? ", each refusal" : ", in rows");
      EXPECT_EQ(echoed, console.Text()) << "input: " << text << (eachRefusal ? ", each refusal" : ", in rows");
      EXPECT_EQ(10, line.number) << "input: " << text;
      left[eachRefusal] = line.text().str();
    }
    EXPECT_EQ(left[0], left[1]) << "input: " << text;
    return left[0];
  }

  void Check(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
      EXPECT_EQ(c->want, Got(c->input, c->wantErrors)) << "input: " << c->input;
    }
  }

  VelBasicDocument document{kDefaultOptions, kDefaultStartNumber, kDefaultStep};
  Reporter silent;
};

// The label table of the worked examples: LOOP names 130, DONE 200, the written number 100
// names 150. There is no label XY, NOWHERE, ONE or GOTOX.
class WorkedExamplesTest : public ReferenceReplacementTest {
 protected:
  void SetUp() override {
    ReferenceReplacementTest::SetUp();
    AddLabel("LOOP", 130);
    AddLabel("DONE", 200);
    AddLabel("100", 150);
  }
};

const Case kWorkedExamples[] = {
    {"GOTO LOOP", "GOTO 130", {}},
    {"goto loop", "goto 130", {}},
    {"IF A=1 THEN GOTO LOOP:GOSUB DONE", "IF A=1 THEN GOTO 130:GOSUB 200", {}},
    {"IF A THEN GOTO LOOP ELSE GOTO DONE", "IF A THEN GOTO 130 ELSE GOTO 200", {}},
    {"ON K GOTO LOOP,DONE", "ON K GOTO 130,DONE", {}},
    {"ON K GOTO LOOP,XX DONE", "ON K GOTO 130, 200", {}},
    {"IF A THEN XX DONE", "IF A THEN  200", {}},
    {"IF A THEN XXDONE", "IF A THEN DONE", {kNotFound}},  // the label read is ONE
    {"GOTO 100", "GOTO 150", {}},
    {"GOTO NOWHERE", "GOTO NOWHERE", {kNotFound}},
    {"GOSUB", "GOSUB", {kNoLabel}},
    {"CALL GOTOXY(1,2)", "CALL GOTOXY(1,2)", {kNotFound}},  // the label read is XY
    {"PRINT \"GOTO LOOP\"", "PRINT \"GOTO 130\"", {}},
    {"MAXX = 5", "MA = 5", {kNotFound}},                   // the label read is empty
    {"GOTO GOTOX", "GOTO GOTOX", {kNotFound, kNotFound}},  // GOTOX, then X
};

TEST_F(WorkedExamplesTest, Table) { Check(std::begin(kWorkedExamples), std::end(kWorkedExamples)); }

const Case kEdgeCases[] = {
    // No keyword: nothing changes and nothing is reported.
    {"PRINT X", "PRINT X", {}},
    {"", "", {}},
    // A keyword with nothing behind it, or white space only.
    {"GOTO", "GOTO", {kNoLabel}},
    {"IF A THEN GOTO", "IF A THEN GOTO", {kNoLabel}},
    {"GOTO   ", "GOTO   ", {kNoLabel}},
    {"GOSUB \t ", "GOSUB \t ", {kNoLabel}},
    // A tab between keyword and label is white space like a blank.
    {"GOTO\tLOOP", "GOTO\t130", {}},
    {"GOSUB\t\tDONE", "GOSUB\t\t200", {}},
    // The label read directly behind the keyword, and the rest of its token kept.
    {"GOTOLOOP", "GOTO130", {}},
    {"GOTO LOOP:PRINT X", "GOTO 130:PRINT X", {}},
    {"ON K GOSUB DONE,XX LOOP,XX 100", "ON K GOSUB 200, 130, 150", {}},
    {"GOTO (LOOP)", "GOTO (LOOP)", {kNotFound}},  // the token starts with no label character
    {"GOTO \"LOOP\"", "GOTO \"LOOP\"", {kNotFound}},
    // The next search starts right behind the keyword just handled.
    {"GOTO LOOP GOTO", "GOTO 130 GOTO", {kNoLabel}},
    {"GOTO NOWHERE:GOTO DONE", "GOTO NOWHERE:GOTO 200", {kNotFound}},
    {"GOTO 100:GOTO 100:GOTO 100", "GOTO 150:GOTO 150:GOTO 150", {}},
    // A marker followed by one character and then the end, and a marker ending the text:
    // the marker goes in both cases.
    {"XXA", "A", {kNoLabel}},
    {"PRINT XXA", "PRINT A", {kNoLabel}},
    {"PRINT XX", "PRINT ", {kNoLabel}},
    {"XX", "", {kNoLabel}},
    {"XX ", " ", {kNoLabel}},
    // Three or more X: the first two form the marker, reading starts behind the third.
    {"XXX LOOP", "X 130", {}},
    {"XXXX LOOP", "XX LOOP", {kNotFound}},  // the label read is X
    {"XX XX LOOP", "  130", {kNotFound}},   // the label read first is XX
    // A marker inside a word is deleted all the same, in any letter case.
    // The character behind the marker is passed over, whatever it is.
    {"MAXX=LOOP", "MA=130", {}},
    {"xx LOOP", " 130", {}},
    {"A = xxLOOP", "A = LOOP", {kNotFound}},  // the label read is OOP
    // A keyword inside a string literal is an occurrence like any other.
    {"PRINT \"GOSUB DONE\"", "PRINT \"GOSUB 200\"", {}},
    {"PRINT \"XX LOOP\"", "PRINT \" 130\"", {}},
    // Letter case: keywords and labels match in any case, the rest keeps its case.
    {"Goto Loop", "Goto 130", {}},
    {"gOsUb dOnE:print x", "gOsUb 200:print x", {}},
    {"If a Then xX loop Else Goto done", "If a Then  130 Else Goto 200", {}},
    // A label that is not found stays and is searched like any other text.
    {"GOTO XXLOOP", "GOTO LOOP", {kNotFound, kNotFound}},  // XXLOOP, then OOP
    {"GOSUB GOSUBDONE", "GOSUB GOSUB200", {kNotFound}},    // GOSUBDONE, then DONE
    // Refusals in a row, broken by a label found and by the other kind of refusal.
    {"GOTO ONE:GOTO TWO:GOTO", "GOTO ONE:GOTO TWO:GOTO", {kNotFound, kNotFound, kNoLabel}},
    {"GOTO ONE:GOTO LOOP:GOTO TWO:GOSUB X:GOSUB",
     "GOTO ONE:GOTO 130:GOTO TWO:GOSUB X:GOSUB",
     {kNotFound, kNotFound, kNotFound, kNoLabel}},
    {"XX ONE,XX TWO,XX LOOP,XX THREE,XX", " ONE, TWO, 130, THREE,", {kNotFound, kNotFound, kNotFound, kNoLabel}},
};

TEST_F(WorkedExamplesTest, EdgeCases) { Check(std::begin(kEdgeCases), std::end(kEdgeCases)); }

// The GOTO pass runs first, so a label that holds the marker is replaced before the
// marker pass could cut it; likewise GOSUB before the marker. The order is the write
// pass's own: each case is written by it, plainly and scrambled.
const Case kPassOrder[] = {
    {"GOTO BOXX", "GOTO 170", {}},
    {"GOSUB BOXX", "GOSUB 170", {}},
    // GOTO replaces GOSUBX as a whole; the GOSUB pass then finds only the number.
    {"GOTO GOSUBX", "GOTO 180", {}},
    // Without a GOTO in front the GOSUB pass reads X behind the GOSUB inside the label.
    {"PRINT GOSUBX", "PRINT GOSUB190", {}},
    // The marker pass meets BOXX only where no keyword replaced it.
    {"PRINT BOXX", "PRINT BO", {kNoLabel}},
};

TEST(PassOrder, WritePassPlainAndScrambled) {
  // The same in statements of a few hundred bytes: with GO in either case anywhere in
  // them, and without, where the markers are still replaced.
  std::string padding;
  while (padding.size() < 300) padding.append("PRINT 1234:");
  std::vector<std::string> texts;
  for (const Case& c : kPassOrder) texts.insert(texts.end(), {std::string(c.input), std::string(c.want)});
  texts.insert(texts.end(), {padding + "GOTO BOXX", padding + "GOTO 170", "GOTO BOXX:" + padding, "GOTO 170:" + padding,
                             padding + "go" + "sub X", padding + "gosub 190", padding + "Go" + padding + "XX X",
                             padding + "Go" + padding + " 190", padding + "XX X:GO", padding + " 190:GO",
                             padding + "XX BOXX", padding + " 170", padding + "G O SUB X", padding + "G O SUB X"});
  std::vector<Case> cases(std::begin(kPassOrder), std::end(kPassOrder));
  const std::string tooLong = "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 9";
  for (std::size_t i = 2 * cases.size(); i < texts.size(); i += 2) cases.push_back({texts[i], texts[i + 1], {tooLong}});
  for (const Case& c : cases) {
    for (const std::uint16_t options : {kDefaultOptions, static_cast<std::uint16_t>(kDefaultOptions | OptScramble)}) {
      VelBasicDocument document(options, kDefaultStartNumber, kDefaultStep);
      document.clock = [] { return std::uint64_t{777}; };
      document.lines.push_back(std::make_unique<VelBasicLine>(10, c.input, kInputLine));
      std::string want = "10 " + std::string(c.want) + "\r\n";
      for (const std::string& e : c.wantErrors) want.append(e).append("\n");
      const std::pair<std::string_view, std::int16_t> targets[] = {{"BOXX", 170}, {"GOSUBX", 180}, {"X", 190}};
      for (const auto& [label, number] : targets) {
        document.lines.push_back(std::make_unique<VelBasicLine>(number, "PRINT", 1));
        document.labels.AddLabel(label, document.lines.back().get());
        want.append(std::to_string(number)).append(" PRINT\r\n");
      }
      Reporter silent;
      std::ostringstream out;
      document.WriteOutput(out, silent);
      const bool scrambled = (options & OptScramble) != 0;
      EXPECT_EQ(want, scrambled ? UnscrambleFile(out.str()).plain : out.str())
          << "input: " << c.input << (scrambled ? ", scrambled" : ", plain");
    }
  }
}

// The write pass passes over a statement only when it holds none of the keywords: each
// keyword, in either letter case, alone or with another, at every place of statements up
// to 60 bytes long, is replaced there.
TEST(PassOrder, WritePassFindsAKeywordAtEveryPlaceOfAStatement) {
  const struct {
    std::string_view reference;  // naming L
    std::string_view replaced;
  } references[] = {
      {"GOTO L", "GOTO 170"}, {"gosub L", "gosub 170"}, {"xX L", " 170"}, {"GOTO L:xx L", "GOTO 170: 170"}};
  for (const auto& reference : references) {
    for (std::size_t before = 0; before <= 32; ++before) {
      for (const std::size_t after : {0, 1, 7, 15}) {
        const std::string filler = std::string(before, 'Q');
        std::string tail;
        if (after > 0) tail.append(1, ':').append(after - 1, 'Q');
        const std::string input = filler + std::string(reference.reference) + tail;
        VelBasicDocument document(kDefaultOptions & ~OptCompactSpace, kDefaultStartNumber, kDefaultStep);
        document.clock = [] { return std::uint64_t{777}; };
        document.lines.push_back(std::make_unique<VelBasicLine>(10, input, kInputLine));
        document.lines.push_back(std::make_unique<VelBasicLine>(170, "PRINT", 1));
        document.labels.AddLabel("L", document.lines.back().get());
        Reporter silent;
        std::ostringstream out;
        document.WriteOutput(out, silent);
        EXPECT_EQ("10 " + filler + std::string(reference.replaced) + tail + "\r\n170 PRINT\r\n", out.str())
            << "input: " << input;
      }
    }
  }
}

// Whatever number the named line carries is written in decimal: a statement that never
// got its number (-1) is referred to as -1, with its minus sign.
class NumberFormTest : public ReferenceReplacementTest {
 protected:
  void SetUp() override {
    ReferenceReplacementTest::SetUp();
    AddLabel("WAITING", -1);
    AddLabel("ZERO", 0);
    AddLabel("LAST", 30000);
    AddLabel("SEVEN", 7);
  }
};

const Case kNumberForms[] = {
    {"GOTO WAITING", "GOTO -1", {}},
    {"ON K GOSUB WAITING,XX WAITING", "ON K GOSUB -1, -1", {}},
    {"GOTO ZERO", "GOTO 0", {}},
    {"GOTO LAST", "GOTO 30000", {}},
    {"GOTO SEVEN", "GOTO 7", {}},
    // A long label becomes a short number and the rest of the text moves up.
    {"IF A THEN GOTO WAITING ELSE GOTO SEVEN:PRINT \"DONE\"", "IF A THEN GOTO -1 ELSE GOTO 7:PRINT \"DONE\"", {}},
};

TEST_F(NumberFormTest, Table) { Check(std::begin(kNumberForms), std::end(kNumberForms)); }

// The text is rebuilt over itself as numbers replace longer labels; a label read later
// must be compared with what was read, not with what the rebuilt text now holds there.
class RebuiltTextTest : public ReferenceReplacementTest {
 protected:
  void SetUp() override {
    ReferenceReplacementTest::SetUp();
    AddLabel("0100", 136);
    AddLabel("1000", 7);
    AddLabel("10", 12345);
    AddLabel("1360", 7);
  }
};

const Case kRebuiltText[] = {
    {"goto 0100 : ON K GOTO 1000", "goto 136 : ON K GOTO 7", {}},
    // 136 is written over 0100, so those four places read 1360 before the next label.
    {"GOTO 0100:GOTO 1360", "GOTO 136:GOTO 7", {}},
    {"GOTO 0100:GOTO 0100:GOTO 1000:GOTO 0100", "GOTO 136:GOTO 136:GOTO 7:GOTO 136", {}},
    // A number longer than its label: the rest of the text is moved, not overwritten.
    {"GOTO 10:GOTO 1000:GOSUB 10:XX 10,XX 0100", "GOTO 12345:GOTO 7:GOSUB 12345: 12345, 136", {}},
};

TEST_F(RebuiltTextTest, Table) { Check(std::begin(kRebuiltText), std::end(kRebuiltText)); }

// A long line whose numbers come out shorter than their labels at first, then far longer:
// it is rebuilt over itself until the numbers overtake what is read, then in a buffer of
// its own that must grow well past the room first made for it.
TEST_F(RebuiltTextTest, ALongLineGrowsPastItsRoom) {
  std::string input;
  std::string want;
  for (int i = 0; i < 30000; ++i) {
    const bool shorter = i < 100 || i % 3 == 0;
    input.append(shorter ? "GOTO 0100:" : "GOTO 10:");
    want.append(shorter ? "GOTO 136:" : "GOTO 12345:");
  }
  VelBasicLine line(10, input, kInputLine);
  document.ReplaceReferences("GOTO", line, silent);
  EXPECT_EQ(want.size(), line.text().size());
  EXPECT_TRUE(want == line.text().str());
  EXPECT_TRUE(line.errors.empty());
}

// One call handles only the keyword it is given: a marker stays until its own pass.
TEST_F(WorkedExamplesTest, OneCallHandlesOneKeyword) {
  VelBasicLine line(10, "XX LOOP:GOSUB DONE:GOTO DONE", kInputLine);
  document.ReplaceReferences("GOTO", line, silent);
  EXPECT_EQ("XX LOOP:GOSUB DONE:GOTO 200", line.text().str());
  document.ReplaceReferences("GOSUB", line, silent);
  EXPECT_EQ("XX LOOP:GOSUB 200:GOTO 200", line.text().str());
  document.ReplaceReferences("XX", line, silent);
  EXPECT_EQ(" 130:GOSUB 200:GOTO 200", line.text().str());
  EXPECT_TRUE(line.errors.empty());
}

// A label ends at the first byte that is no letter, digit or underscore, however long it
// is and wherever in the text that byte stands: each label of 1 to 40 characters is
// found when such a byte or the end of the text follows it, and not found when one more
// label character does. The bytes beside the ranges of label characters end it too.
TEST_F(ReferenceReplacementTest, LabelsOfEveryLengthEndWhereTheirCharactersEnd) {
  const std::string kLabelBytes = "Az_09azZ_a1Y";
  std::vector<std::string> names;
  for (std::size_t length = 1; length <= 40; ++length) {
    std::string name;
    for (std::size_t i = 0; i < length; ++i) name.push_back(kLabelBytes[(i * 7 + length) % kLabelBytes.size()]);
    if (IsDigit(name[0])) name[0] = 'N';
    names.push_back(name);
    AddLabel(name, static_cast<std::int16_t>(1000 + length));
  }
  const std::string kEnds[] = {"",  ":",    " ",    "/",        ":",    "@", "[", "`",
                               "{", "\x7f", "\x80", "\xc3\xa9", "\xff", "(", "\""};
  for (std::size_t length = 1; length <= 40; ++length) {
    const std::string& name = names[length - 1];
    const std::string number = std::to_string(1000 + length);
    for (const std::string& end : kEnds) {
      // Behind the label, text long enough that the end lies well inside it.
      for (const std::string& behind : {std::string(), std::string(" : PRINT 12345678901234567890")}) {
        const std::string tail = end + (end.empty() ? "" : behind);
        EXPECT_EQ("GOTO " + number + tail, Got("GOTO " + name + tail, {})) << name << " then [" << end << "]";
        // One label character more: a label that does not exist.
        const std::string longer = "GOTO " + name + "Q" + tail;
        EXPECT_EQ(longer, Got(longer, {kNotFound})) << name << "Q then [" << end << "]";
      }
    }
  }
}

// Many references on one line are all handled, each in place.
TEST_F(WorkedExamplesTest, LongLineOfReferences) {
  std::string input;
  std::string want;
  for (int i = 0; i < 5000; ++i) {
    input.append(i % 2 ? "GOTO LOOP:" : "XX DONE,");
    want.append(i % 2 ? "GOTO 130:" : " 200,");
  }
  VelBasicLine line(10, input, kInputLine);
  document.ReplaceReferences("GOTO", line, silent);
  document.ReplaceReferences("GOSUB", line, silent);
  document.ReplaceReferences("XX", line, silent);
  EXPECT_EQ(want, line.text().str());
  EXPECT_TRUE(line.errors.empty());
}

}  // namespace
}  // namespace velprep
