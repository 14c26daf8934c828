// Line diagnostics: the exact text of each of the five, and how SetError stores them on
// the line and hands them to the reporter, whose console echoes them in the order they are raised.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "model/line.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using testing::ConsoleRecorder;

struct Case {
  DiagnosticKind type;
  std::uint64_t inputLine;
  std::string_view want;
};

const Case kCases[] = {
    // The two reference diagnostics: a fixed head, then the input line.
    {DiagnosticKind::kLabelNotFound, 7, "**Error**  Label Not Found!  Input File Line # 7"},
    {DiagnosticKind::kNoLabel, 12, "**Error**  No Label!  Input File Line # 12"},
    // The three limit diagnostics: head, limit, tail, input line.
    {DiagnosticKind::kMaxLineNumber, 7, "**Error**  Maximum Line #(30000) Reached!  Input File Line # 7"},
    {DiagnosticKind::kMaxCharsPerLine, 42, "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 42"},
    // The statement limit is the one that starts with a question mark and keeps the
    // target's spelling of "Ouput".
    {DiagnosticKind::kMaxOutputLines, 7, "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # 7"},
    // Input line numbers: no leading zeros, and above 65535 in full, not cut to 16 bits.
    {DiagnosticKind::kLabelNotFound, 1, "**Error**  Label Not Found!  Input File Line # 1"},
    {DiagnosticKind::kLabelNotFound, 65535, "**Error**  Label Not Found!  Input File Line # 65535"},
    {DiagnosticKind::kNoLabel, 65536, "**Error**  No Label!  Input File Line # 65536"},
    {DiagnosticKind::kMaxCharsPerLine, 70000,
     "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 70000"},
    {DiagnosticKind::kMaxOutputLines, 4294967295u,
     "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # 4294967295"},
};

TEST(DiagnosticText, ExactTexts) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, Diagnostic(c.type, c.inputLine).Text())
        << "kind " << static_cast<int>(c.type) << ", input line " << c.inputLine;
  }
}

// SetError names the line's own input line, stores the text and echoes it with a line end.
TEST(SetError, StoresAndEchoesEachText) {
  for (const Case& c : kCases) {
    VelBasicLine line(100, "PRINT X", c.inputLine);
    ConsoleRecorder console;
    line.SetError(c.type, console);
    ASSERT_EQ(1u, line.errors.size());
    EXPECT_EQ(c.want, line.errors[0]);
    EXPECT_EQ(std::string(c.want) + "\n", console.Text());
  }
}

TEST(SetError, KeepsEveryDiagnosticInTheOrderRaised) {
  VelBasicLine line(250, "GOTO NOWHERE", 9);
  ConsoleRecorder console;
  line.SetError(DiagnosticKind::kLabelNotFound, console);
  line.SetError(DiagnosticKind::kMaxCharsPerLine, console);
  line.SetError(DiagnosticKind::kLabelNotFound, console);  // the same type twice gives two entries

  const std::string notFound = "**Error**  Label Not Found!  Input File Line # 9";
  const std::string tooLong = "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 9";
  ASSERT_EQ(3u, line.errors.size());
  EXPECT_EQ(notFound, line.errors[0]);
  EXPECT_EQ(tooLong, line.errors[1]);
  EXPECT_EQ(notFound, line.errors[2]);
  std::string echoed;
  echoed.append(notFound).append("\n").append(tooLong).append("\n").append(notFound).append("\n");
  EXPECT_EQ(echoed, console.Text());
  // Recording a diagnostic leaves the statement itself alone.
  EXPECT_EQ(250, line.number);
  EXPECT_EQ("GOTO NOWHERE", line.text().str());
}

// The comparison the tests use for a line's diagnostics tells every difference: a wrong
// text with the right count, the right texts in another order, one too many or too few.
TEST(SetError, ComparisonOfTheDiagnosticsSeesEveryDifference) {
  VelBasicLine line(100, "GOTO NOWHERE", 9);
  Reporter silent;
  line.SetError(DiagnosticKind::kLabelNotFound, silent);
  line.SetError(DiagnosticKind::kNoLabel, silent);
  const std::string notFound = "**Error**  Label Not Found!  Input File Line # 9";
  const std::string noLabel = "**Error**  No Label!  Input File Line # 9";
  EXPECT_TRUE(line.errors == (std::vector<std::string>{notFound, noLabel}));
  const struct {
    const char* what;
    std::vector<std::string> want;
  } kWrong[] = {
      {"a wrong text, the right count", {notFound, "**Error**  No Label!  Input File Line # 8"}},
      {"the other order", {noLabel, notFound}},
      {"one too few", {notFound}},
      {"one too many", {notFound, noLabel, noLabel}},
  };
  for (const auto& c : kWrong) EXPECT_FALSE(line.errors == c.want) << c.what;
}

// Refusals in rows: stored one by one as SetError stores them, echoed once each, and
// written into the output file (also beside an included file's suffix) as many times,
// in pieces of many copies; WrittenSize counts those bytes.
TEST(SetErrors, RowsAreStoredEchoedAndWrittenLikeSingleOnes) {
  const std::string notFound = "**Error**  Label Not Found!  Input File Line # 9";
  const std::string noLabel = "**Error**  No Label!  Input File Line # 9";
  const std::string tooLong = "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 9";
  constexpr std::uint64_t kOne = ~std::uint64_t{0};  // one diagnostic through SetError
  // clang-format off
  const struct {
    std::vector<std::pair<DiagnosticKind, std::uint64_t>> rows;
    std::string_view suffix;
  } kCases[] = {
      {{{DiagnosticKind::kLabelNotFound, 1}}, ""},
      {{{DiagnosticKind::kLabelNotFound, 3}, {DiagnosticKind::kNoLabel, 1}}, ""},
      {{{DiagnosticKind::kLabelNotFound, kOne}, {DiagnosticKind::kLabelNotFound, 2}, {DiagnosticKind::kMaxCharsPerLine, kOne}}, ""},
      // more than one piece, and a last piece shorter than the others
      {{{DiagnosticKind::kLabelNotFound, 3001}, {DiagnosticKind::kNoLabel, kOne}}, ""},
      {{{DiagnosticKind::kNoLabel, kOne}, {DiagnosticKind::kLabelNotFound, 2000}}, " in inc/part.bas"},
      {{{DiagnosticKind::kLabelNotFound, 0}}, ""},  // an empty row
  };
  // clang-format on
  for (const auto& c : kCases) {
    VelBasicLine line(100, "PRINT X", 9);
    ConsoleRecorder console;
    std::vector<std::string> want;
    for (const auto& [kind, count] : c.rows) {
      const std::string& text = kind == DiagnosticKind::kLabelNotFound ? notFound
                                : kind == DiagnosticKind::kNoLabel     ? noLabel
                                                                       : tooLong;
      if (count == kOne) {
        line.SetError(kind, console);
        want.push_back(text);
      } else {
        line.SetErrors(kind, ReferenceKeyword::kMarker, count, console);
        want.insert(want.end(), count, text);
      }
    }
    std::string echoed;
    std::string written;
    for (const std::string& text : want) {
      echoed.append(text).append("\n");
      written.append(text).append(c.suffix).append("\n");
    }
    ASSERT_EQ(want.size(), line.errors.size());
    EXPECT_TRUE(line.errors == want);
    EXPECT_EQ(echoed, console.Text());
    std::ostringstream file;
    line.errors.WriteTo(file, c.suffix);
    EXPECT_EQ(written, file.str());
    EXPECT_EQ(written.size(), line.errors.WrittenSize(c.suffix.size()));
  }
}

}  // namespace
}  // namespace velprep
