// The label table: AddLabel refuses a label it holds already (in any letter case), so the
// first definition stays; FindLine answers the line it names; Flush empties the table and
// leaves the lines alone.
#include "model/label_table.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/line.h"
#include "support/test_support.h"
#include "text/char_class.h"

namespace velprep {
namespace {

class LabelTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 4; ++i) {
      lines.push_back(std::make_unique<VelBasicLine>(static_cast<std::int16_t>(100 + 10 * i), "PRINT", i + 1));
    }
  }

  bool Add(std::string_view label, int line) { return table.AddLabel(label, lines[line].get()); }

  // The label stored for `label` as first defined, and the line it names, as
  // `label@line`, or "none".
  std::string Lookup(std::string_view label) const {
    const VelBasicLine* found = table.FindLine(label);
    std::string shown;
    std::size_t seen = 0;
    table.ForEach([&](std::string_view stored, const VelBasicLine* line) {
      if (TextEquals(stored, label) && ++seen == 1) {
        shown = stored;
        EXPECT_EQ(found, line) << "label: " << label;
      }
    });
    EXPECT_LE(seen, 1u) << "label: " << label;  // one entry whatever the letter case
    if (found == nullptr) {
      EXPECT_EQ(0u, seen) << "label: " << label;
      return "none";
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (found == lines[i].get()) return shown.append("@").append(std::to_string(i));
    }
    return shown.append("@?");
  }

  std::vector<std::unique_ptr<VelBasicLine>> lines;
  BasicLabelTable table;
};

struct Entry {
  std::string_view label;
  int line;
};

struct LookupCase {
  std::string_view label;
  std::string_view want;
};

struct Case {
  std::string_view title;
  std::vector<Entry> adds;
  std::string_view wantAdds;  // 1 stored, 0 refused, in order
  std::vector<LookupCase> lookups;
};

const Case kCases[] = {
    {"empty table", {}, "", {{"LOOP", "none"}, {"", "none"}}},
    // Letter case does not make a new label, and the first definition wins.
    {"case variants refused",
     {{"Loop", 0}, {"LOOP", 1}, {"loop", 2}},
     "100",
     {{"loop", "Loop@0"}, {"LOOP", "Loop@0"}, {"lOoP", "Loop@0"}}},
    {"exact duplicate refused", {{"END", 0}, {"END", 3}}, "10", {{"END", "END@0"}}},
    // Two labels may name the same line.
    {"two labels one line", {{"START", 1}, {"BEGIN", 1}}, "11", {{"START", "START@1"}, {"BEGIN", "BEGIN@1"}}},
    // Numbers are label texts like any other: 100 and 0100 differ.
    {"numbers are texts",
     {{"100", 0}, {"0100", 1}, {"100", 2}},
     "110",
     {{"100", "100@0"}, {"0100", "0100@1"}, {"00100", "none"}}},
    // Near misses are different labels.
    {"near misses",
     {{"LOOP", 0}, {"LOOP1", 1}, {"LOO", 2}, {"_LOOP", 3}},
     "1111",
     {{"LOOP", "LOOP@0"},
      {"loop1", "LOOP1@1"},
      {"loo", "LOO@2"},
      {"_loop", "_LOOP@3"},
      {"LOOP2", "none"},
      {"LOOP ", "none"}}},
    {"empty label is not found", {{"A", 0}}, "1", {{"", "none"}, {"A", "A@0"}}},
};

TEST_F(LabelTableTest, AddAndFind) {
  for (const Case& c : kCases) {
    table.Flush();
    std::string adds;
    for (const Entry& e : c.adds) adds += Add(e.label, e.line) ? '1' : '0';
    EXPECT_EQ(c.wantAdds, adds) << "case: " << c.title;
    std::size_t stored = 0;
    for (char a : adds) stored += a == '1';
    EXPECT_EQ(stored, table.size()) << "case: " << c.title;
    for (const LookupCase& l : c.lookups) {
      EXPECT_EQ(l.want, Lookup(l.label)) << "case: " << c.title << " label: " << l.label;
    }
  }
}

TEST_F(LabelTableTest, ManyLabelsAreAllFound) {
  // Far more labels than any fixed set of chains, so entries share buckets.
  constexpr int kCount = 2000;
  auto name = [](const char* head, int i) { return std::string(head).append(std::to_string(i)); };
  for (int i = 0; i < kCount; ++i) {
    ASSERT_TRUE(Add(name("L", i), i % 4)) << i;
  }
  EXPECT_EQ(static_cast<std::size_t>(kCount), table.size());
  for (int i = 0; i < kCount; ++i) {
    const std::string lower = name("l", i);
    EXPECT_EQ(name("L", i).append("@").append(std::to_string(i % 4)), Lookup(lower));
    EXPECT_FALSE(Add(lower, 0)) << lower;
  }
  EXPECT_EQ("none", Lookup(name("L", kCount)));
}

// Runs of waiting labels, short and long, with repeats in other letter cases among them
// and of labels stored before, bound to one line after another, and a run dropped: each
// label names the line its first definition was bound to, and the texts of the dropped
// ones leave no trace, however far the texts grew on the way.
TEST_F(LabelTableTest, WaitingLabelsBoundInRunsKeepTheirFirstDefinitions) {
  std::map<std::string, std::string> want;  // upper case -> "label@line"
  const auto upper = [](std::string text) {
    for (char& c : text) c = ToUpper(c);
    return text;
  };
  std::size_t made = 0;
  const auto name = [&](std::size_t n) {
    // Every seventh a long one; every fifth again an earlier one, in small letters.
    if (n % 5 == 4) return std::string("l").append(std::to_string(n / 2));
    std::string text = std::string("L").append(std::to_string(n));
    if (n % 7 == 0) text.append(300 + n % 50, 'X');
    return text;
  };
  for (int round = 0; round < 40; ++round) {
    const int line = round % 4;
    const std::size_t count = round % 3 == 0 ? 1 : 1 + (made * 7) % 900;
    std::size_t duplicates = 0;
    std::vector<std::string> staged;
    for (std::size_t k = 0; k < count; ++k, ++made) {
      staged.push_back(name(made));
      table.StageLabel(staged.back());
    }
    if (round % 10 == 9) {
      table.DropStaged();
      continue;
    }
    for (const std::string& label : staged) {
      if (!want.emplace(upper(label), label + "@" + std::to_string(line)).second) ++duplicates;
    }
    EXPECT_EQ(duplicates, table.BindStaged(lines[static_cast<std::size_t>(line)].get())) << "round " << round;
  }
  EXPECT_EQ(want.size(), table.size());
  // Every text as stored with its line, in one walk; each found by its upper-case form.
  std::map<std::string, std::string> stored;
  table.ForEach([&](std::string_view label, const VelBasicLine* line) {
    std::size_t index = 0;
    while (index < lines.size() && lines[index].get() != line) ++index;
    stored[upper(std::string(label))] = std::string(label) + "@" + std::to_string(index);
  });
  EXPECT_EQ(want, stored);
  for (const auto& [key, shown] : want) {
    const VelBasicLine* line = table.FindLine(key);
    ASSERT_NE(nullptr, line) << key;
    EXPECT_EQ(shown.substr(shown.find('@') + 1), std::to_string(line->number / 10 - 10)) << key;
  }
  EXPECT_EQ("none", Lookup(name(made + 1)));
}

TEST_F(LabelTableTest, FlushEmptiesTheTableAndLeavesTheLines) {
  ASSERT_TRUE(Add("A", 0));
  ASSERT_TRUE(Add("B", 0));
  ASSERT_TRUE(Add("C", 2));
  table.Flush();
  EXPECT_EQ(0u, table.size());
  EXPECT_EQ("none", Lookup("A"));
  EXPECT_EQ("none", Lookup("C"));
  // The lines are still whole.
  EXPECT_EQ("PRINT", lines[0]->text().str());
  EXPECT_EQ(120, lines[2]->number);
  // A second flush has nothing to do; the table takes labels again afterwards.
  table.Flush();
  EXPECT_EQ(0u, table.size());
  EXPECT_TRUE(Add("a", 1));
  EXPECT_EQ("a@1", Lookup("A"));
}

// Labels compare and hash alike in any letter case.
TEST(Labels, CompareAndHashInAnyLetterCase) {
  const VelBasicLabel a("Loop");
  const VelBasicLabel b("LOOP");
  const VelBasicLabel c("LOOPS");
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  EXPECT_EQ(a.Hash(), b.Hash());
  EXPECT_EQ(a.Hash(), VelBasicLabel("loop").Hash());
}

}  // namespace
}  // namespace velprep

namespace velprep {
namespace {

// Labels of every length up to past 64 characters, where the table's length test changes
// its form, are found when referred to.
TEST(LabelLengths, EveryLengthIsFoundThroughARun) {
  for (const std::size_t length : {1u, 7u, 31u, 32u, 62u, 63u, 64u, 65u, 66u, 100u, 127u, 128u, 129u}) {
    const std::string label = std::string("L").append(length - 1, 'a');
    std::string source = label;
    source.append(":\nPRINT 1\nGOTO ").append(label).append("\n");
    const testing::InMemoryRun run = testing::RunInMemory(source);
    EXPECT_EQ("100 PRINT 1\r\n110 GOTO 100\r\n", run.output) << "length " << length;
    EXPECT_EQ(0u, run.errorTotal) << "length " << length;
  }
}

// Every one of many labels naming one statement is bound to it, the first and the last
// of them too, however many come in a row.
TEST(LabelRuns, EveryLabelOfARunNamesItsStatement) {
  for (const int count : {1, 2, 7, 8, 9, 15, 16, 17, 100}) {
    std::string source;
    for (int i = 0; i < count; ++i) source.append("N").append(std::to_string(i)).append(":\n");
    source.append("PRINT 1\nGOTO N0: GOTO N").append(std::to_string(count - 1));
    source.append(": GOTO N").append(std::to_string(count / 2)).append("\n");
    const testing::InMemoryRun run = testing::RunInMemory(source);
    EXPECT_EQ("100 PRINT 1\r\n110 GOTO 100: GOTO 100: GOTO 100\r\n", run.output) << count << " labels";
  }
}

}  // namespace
}  // namespace velprep
