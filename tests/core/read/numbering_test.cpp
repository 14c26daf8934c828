// Statement numbering: the automatic sequence, the numbers written in the source, the
// statements that wait for a number, and numbers that never wrap past 32767.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "model/document.h"

namespace velprep {
namespace {

constexpr std::uint16_t kAutoFromStart = kDefaultOptions | OptAutoNumber;  // -N or -I given

struct Case {
  std::string_view title;
  std::uint16_t options;
  std::int16_t start;
  std::int16_t step;
  std::vector<std::string_view> labels;  // one per statement, "" for none
  std::string_view want;                 // the numbers handed out, then the state left behind
};

// Runs NumberStatement once per label and shows the results, then the next number and
// the way of numbering in force; the run's options stay as given.
std::string Got(const Case& c) {
  VelBasicDocument document(c.options, c.start, c.step);
  std::string out;
  for (std::string_view label : c.labels) {
    out.append(std::to_string(document.NumberStatement(VelBasicLabel(label)))).append(" ");
  }
  out.append("next=").append(std::to_string(document.numbering.next));
  out.append(document.numbering.written ? " written" : "");
  out.append(document.numbering.automatic ? " auto" : "");
  EXPECT_EQ(c.options, document.options) << "case: " << c.title;
  return out;
}

const Case kCases[] = {
    // The first statement without a written number fixes automatic numbering.
    {"first without number", kDefaultOptions, 100, 10, {"", "", ""}, "100 110 120 next=130 auto"},
    {"name label then number", kDefaultOptions, 100, 10, {"LOOP", "500"}, "100 110 next=120 auto"},
    {"written numbers ignored", kDefaultOptions, 100, 10, {"", "10", "LOOP", "20"}, "100 110 120 130 next=140 auto"},
    // The first statement with a written number fixes written numbers; the others wait.
    {"written, none, written", kDefaultOptions, 100, 10, {"10", "", "20"}, "10 -1 20 next=21 written"},
    {"written then names", kDefaultOptions, 100, 10, {"10", "LOOP", ""}, "10 -1 -1 next=11 written"},
    {"no order check", kDefaultOptions, 100, 10, {"50", "20", "20"}, "50 20 20 next=21 written"},
    {"written 0", kDefaultOptions, 100, 10, {"0"}, "0 next=1 written"},
    {"written 0 then none", kDefaultOptions, 100, 10, {"0", ""}, "0 -1 next=1 written"},
    {"leading zeros", kDefaultOptions, 100, 10, {"0100"}, "100 next=101 written"},
    {"digits then other characters", kDefaultOptions, 100, 10, {"10A:", "7x9"}, "10 7 next=8 written"},
    {"written number with a step", kDefaultOptions, 5, 5, {"40", "41"}, "40 41 next=42 written"},
    // With -N or -I every statement is numbered from the start.
    {"-N5 -I5", kAutoFromStart, 5, 5, {"10", "20"}, "5 10 next=15 auto"},
    {"-N1000", kAutoFromStart, 1000, 10, {"", "LOOP", "7"}, "1000 1010 1020 next=1030 auto"},
    {"-I0", kAutoFromStart, 100, 0, {"", "10", "X"}, "100 100 100 next=100 auto"},
    {"-N0", kAutoFromStart, 0, 10, {"", ""}, "0 10 next=20 auto"},
    // Numbers saturate at 32767 instead of wrapping.
    {"written 70000", kDefaultOptions, 100, 10, {"70000"}, "32767 next=32767 written"},
    {"written 32767", kDefaultOptions, 100, 10, {"32767"}, "32767 next=32767 written"},
    {"written 32768", kDefaultOptions, 100, 10, {"32768"}, "32767 next=32767 written"},
    {"written 65636", kDefaultOptions, 100, 10, {"65636"}, "32767 next=32767 written"},
    {"a long digit run", kDefaultOptions, 100, 10, {"123456789012345678901234567890"}, "32767 next=32767 written"},
    {"written 32766", kDefaultOptions, 100, 10, {"32766"}, "32766 next=32767 written"},
    {"-N100 -I32767", kAutoFromStart, 100, 32767, {"", "", ""}, "100 32767 32767 next=32767 auto"},
    {"-N32767 -I1", kAutoFromStart, 32767, 1, {"", ""}, "32767 32767 next=32767 auto"},
    {"-N32760 -I5", kAutoFromStart, 32760, 5, {"", "", ""}, "32760 32765 32767 next=32767 auto"},
    {"default start past the top", kDefaultOptions, 30000, 30000, {"", ""}, "30000 32767 next=32767 auto"},
};

TEST(Numbering, NumberStatement) {
  for (const Case& c : kCases) {
    EXPECT_EQ(c.want, Got(c)) << "case: " << c.title;
  }
}

TEST(Numbering, AutoNumberHandsOutTheStartFirst) {
  struct AutoCase {
    std::int16_t start;
    std::int16_t step;
    std::initializer_list<std::int16_t> want;
  };
  const AutoCase cases[] = {
      {100, 10, {100, 110, 120}},        {7, 0, {7, 7, 7}}, {1, 1, {1, 2, 3}}, {30000, 1, {30000, 30001, 30002}},
      {32766, 1, {32766, 32767, 32767}},
  };
  for (const AutoCase& c : cases) {
    VelBasicDocument document(kDefaultOptions, c.start, c.step);
    for (std::int16_t want : c.want) {
      EXPECT_EQ(want, document.GetAutoNumber()) << "start: " << c.start << " step: " << c.step;
    }
    // The automatic sequence alone does not fix the numbering mode.
    EXPECT_FALSE(document.numbering.automatic);
    EXPECT_FALSE(document.numbering.written);
  }
}

TEST(Numbering, WaitingStatementsFollowTheLastWrittenNumber) {
  VelBasicDocument document(kDefaultOptions, 100, 10);
  const std::int16_t results[] = {
      document.NumberStatement(VelBasicLabel("40")),
      document.NumberStatement(VelBasicLabel("")),
      document.NumberStatement(VelBasicLabel("30")),
      document.NumberStatement(VelBasicLabel("LOOP")),
  };
  EXPECT_EQ(40, results[0]);
  EXPECT_EQ(-1, results[1]);
  EXPECT_EQ(30, results[2]);
  EXPECT_EQ(-1, results[3]);
  // As the reader does at the end of the input: step 1 from the last written number.
  document.numbering.step = 1;
  EXPECT_EQ(31, document.GetAutoNumber());
  EXPECT_EQ(32, document.GetAutoNumber());
  EXPECT_FALSE(document.numbering.automatic);
}

}  // namespace
}  // namespace velprep
