// Output blocks: a statement becomes its number, a blank, its text, carriage return and
// line feed, then each diagnostic on a line of its own ended by a line feed alone. A line
// of more than 160 characters (number, blank and text) is reported and kept whole. Every
// case goes through the write pass twice, plain and scrambled; the scrambled file, undone,
// must hold the same block.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "model/document.h"
#include "model/line.h"
#include "rules.h"
#include "scramble/scrambler.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using testing::ConsoleRecorder;

constexpr std::uint64_t kInputLine = 42;
const std::string kTooLong = rules::DiagnosticLine(rules::kMaxChars, kInputLine);
const std::string kNotFound = rules::DiagnosticLine(rules::kLabelNotFound, kInputLine);
const std::string kNoLabel = rules::DiagnosticLine(rules::kNoLabel, kInputLine);
const std::string kTooMany = rules::DiagnosticLine(rules::kMaxLines, kInputLine);

struct Case {
  std::string_view name;
  std::int16_t number;
  std::string text;
  std::vector<DiagnosticKind> raisedBefore;  // diagnostics the line already carries
  std::string want;                          // the whole block
  bool wantTooLong;                          // assembly itself reports the length
};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

// `head` followed by `n` copies of `c`.
std::string Text(std::string_view head, char c, std::size_t n) {
  std::string text(head);
  text.append(n, c);
  return text;
}

std::string Block(std::string_view statement, const std::vector<std::string>& diagnostics) {
  std::string block(statement);
  block.append("\r\n");
  for (const std::string& d : diagnostics) block.append(d).append("\n");
  return block;
}

// clang-format off
const Case kCases[] = {
    // The plain form.
    {"number, blank, text, CR LF", 100, "PRINT X", {}, "100 PRINT X\r\n", false},
    {"empty text keeps the blank", 100, "", {}, "100 \r\n", false},
    {"trailing blanks kept", 20, "PRINT X   ", {}, "20 PRINT X   \r\n", false},
    {"tabs and quotes as they stand", 7, "PRINT\t\"A  B\"", {}, "7 PRINT\t\"A  B\"\r\n", false},
    {"number zero", 0, "", {}, "0 \r\n", false},
    {"negative number", -1, "END", {}, "-1 END\r\n", false},
    {"largest number", 30000, "END", {}, "30000 END\r\n", false},
    // The length limit: 160 accepted, 161 reported; the number with its sign counts.
    {"10000 and 154 chars is 160", 10000, Repeat('A', 154), {}, Block(Text("10000 ", 'A', 154), {}), false},
    {"10000 and 155 chars is 161", 10000, Repeat('A', 155), {}, Block(Text("10000 ", 'A', 155), {kTooLong}), true},
    {"100 and 156 chars is 160", 100, Repeat('B', 156), {}, Block(Text("100 ", 'B', 156), {}), false},
    {"100 and 157 chars is 161", 100, Repeat('B', 157), {}, Block(Text("100 ", 'B', 157), {kTooLong}), true},
    {"-1 and 157 chars is 160", -1, Repeat('C', 157), {}, Block(Text("-1 ", 'C', 157), {}), false},
    {"-1 and 158 chars is 161", -1, Repeat('C', 158), {}, Block(Text("-1 ", 'C', 158), {kTooLong}), true},
    {"far too long is written whole", 5, Repeat('D', 1000), {}, Block(Text("5 ", 'D', 1000), {kTooLong}), true},
    // Diagnostics raised before assembly follow the statement; the length one comes last.
    {"one earlier diagnostic", 130, "PRINT NOWHERE", {DiagnosticKind::kMaxOutputLines},
     Block("130 PRINT NOWHERE", {kTooMany}), false},
    {"label not found, then too long", 10000, Text("GOTO ", 'N', 150), {},
     Block(Text("10000 GOTO ", 'N', 150), {kNotFound, kTooLong}), true},
    {"several earlier diagnostics", 6100, "ON K PRINT A,B",
     {DiagnosticKind::kMaxOutputLines, DiagnosticKind::kLabelNotFound, DiagnosticKind::kNoLabel},
     Block("6100 ON K PRINT A,B", {kTooMany, kNotFound, kNoLabel}), false},
};
// clang-format on

// The write pass over a document that holds the case's line alone.
struct Written {
  std::string file;
  std::string console;
  std::vector<std::string> errors;
  std::string text;  // the line's text afterwards
};

Written WriteAlone(const Case& c, std::uint16_t options) {
  VelBasicDocument document(options, kDefaultStartNumber, kDefaultStep);
  document.clock = [] { return std::uint64_t{4242}; };
  document.lines.push_back(std::make_unique<VelBasicLine>(c.number, c.text, kInputLine));
  VelBasicLine& line = *document.lines.back();
  Reporter silent;
  for (DiagnosticKind type : c.raisedBefore) line.SetError(type, silent);
  ConsoleRecorder console;
  std::ostringstream out;
  document.WriteOutput(out, console);
  Written written{out.str(), console.Text(), {}, line.text().str()};
  for (std::size_t i = 0; i < line.errors.size(); ++i) written.errors.push_back(line.errors[i]);
  return written;
}

TEST(OutputBlock, TablePlainAndScrambled) {
  for (const Case& c : kCases) {
    // A GOTO in a case's text names no label: the write pass reports it before the length.
    const std::size_t wantErrors =
        c.raisedBefore.size() + (c.wantTooLong ? 1 : 0) + (c.text.find("GOTO") != std::string::npos ? 1 : 0);
    for (const std::uint16_t options : {kDefaultOptions, static_cast<std::uint16_t>(kDefaultOptions | OptScramble)}) {
      const bool scrambled = (options & OptScramble) != 0;
      const Written w = WriteAlone(c, options);
      const std::string name = std::string(c.name) + (scrambled ? ", scrambled" : ", plain");
      if (scrambled) {
        const UnscrambleResult undone = UnscrambleFile(w.file);
        EXPECT_EQ(c.want, undone.plain) << name;
      } else {
        EXPECT_EQ(c.want, w.file) << name;
      }
      ASSERT_EQ(wantErrors, w.errors.size()) << name;
      if (c.wantTooLong) {
        EXPECT_EQ(kTooLong, w.errors.back()) << name;
        EXPECT_NE(std::string::npos, w.console.find(kTooLong + "\n")) << name;
      } else {
        EXPECT_EQ(std::string::npos, w.console.find(kTooLong)) << name;
      }
      // Writing the block leaves the statement's text as it was.
      EXPECT_EQ(c.text, w.text) << name;
    }
  }
}

}  // namespace
}  // namespace velprep
