// The budget table: each figure beside its limit, marked over it or above 90% of it, and the
// figures of real runs measured on the output they wrote.
#include "checks/budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "checks/warning_check.h"
#include "model/document.h"
#include "read/included_sources.h"

namespace velprep {
namespace {

TEST(Budget, MarksRowsOverTheLimit) {
  // One past each limit is over it; the limit itself is not.
  Budget budget;
  budget.statements = 601;
  budget.highestNumber = 30000;
  budget.longestLine = 161;
  budget.outputBytes = 30001;
  EXPECT_EQ(
      "Statements               601 of    600  over the limit\n"
      "Highest line number    30000 of  30000  above 90%\n"
      "Longest line             161 of    160  over the limit\n"
      "Output bytes           30001 of  30000  over the limit\n"
      "Labels defined             0\n"
      "Labels referenced          0\n",
      BudgetTable(budget));
}

// Files in memory for the #include lines of a test.
class Library : public SourceProvider {
 public:
  IncludedSource Read(std::string_view name, std::string_view) override {
    IncludedSource found;
    if (name != "lib.bas") return found;
    found.outcome = IncludedSource::Outcome::kRead;
    found.path = "sub/lib.bas";
    found.bytes = "TONE_" + std::to_string(++reads_) + ": PRINT 7\nGOTO MISSING\n";
    return found;
  }

 private:
  int reads_ = 0;
};

TEST(Budget, AProgramOfManyFilesShowsEachFilesStatementsAndBytes) {
  // The library is read twice and is one row; the rows add up to the output file, its
  // diagnostics with " in PATH" included: each reading gives "110 PRINT 7", "120 GOTO
  // MISSING" and the 64 bytes of its diagnostic.
  VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
  Library library;
  document.sources[0].path = "prog.bas";
  document.directives.on = true;
  document.directives.provider = &library;
  Reporter silent;
  std::istringstream in("PRINT 1\n#include \"lib.bas\"\n#include \"lib.bas\"\nEND\n");
  std::ostringstream out;
  ASSERT_TRUE(RunPasses(document, in, out, silent));
  ASSERT_EQ(3u, document.sources.size());
  const Budget budget = BudgetOf(document, out.str().size(), 0);
  EXPECT_EQ((std::vector<Budget::File>{{"prog.bas", 2, 22}, {"sub/lib.bas", 4, 190}}), budget.files);
  EXPECT_EQ(out.str().size(), budget.files[0].outputBytes + budget.files[1].outputBytes);
  const std::string table = BudgetTable(budget);
  EXPECT_EQ(
      "Statements  Output bytes  File\n"
      "         2            22  prog.bas\n"
      "         4           190  sub/lib.bas\n",
      table.substr(table.find("Statements  Output")));
  // A program of one file shows no table of files.
  VelBasicDocument alone(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
  std::istringstream one("PRINT 1\n");
  std::ostringstream oneOut;
  ASSERT_TRUE(RunPasses(alone, one, oneOut, silent));
  EXPECT_TRUE(BudgetOf(alone, oneOut.str().size(), 0).files.empty());
}

TEST(Budget, MarksRowsAboveNinetyPercent) {
  Budget budget;
  budget.statements = 541;       // above 90% of 600
  budget.highestNumber = 27000;  // exactly 90%: not above
  budget.longestLine = 160;
  budget.outputBytes = 12;
  budget.labelsDefined = 3;
  budget.labelsReferenced = 2;
  EXPECT_EQ(
      "Statements               541 of    600  above 90%\n"
      "Highest line number    27000 of  30000\n"
      "Longest line             160 of    160  above 90%\n"
      "Output bytes              12 of  30000\n"
      "Labels defined             3\n"
      "Labels referenced          2\n",
      BudgetTable(budget));
}

// The statement lines of a written output (those that start with their number), without
// their line ends: what the longest-line figure measures.
std::vector<std::string> StatementLines(const std::string& output) {
  std::vector<std::string> lines;
  std::istringstream in(output);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') lines.push_back(line);
  }
  return lines;
}

TEST(Budget, FiguresOfARunAreMeasuredOnWhatItWrote) {
  struct Case {
    std::string_view name;
    std::string source;
    Budget want;
  };
  // The longest line counts the number, the blank and the text as written, references
  // replaced (a deleted marker leaves its blanks); the output bytes count the diagnostic
  // lines behind the statements too; the highest number is the highest written, wherever
  // it stands; a label referenced again, in another letter case or by the marker counts
  // once, and a label that is not found not at all.
  const Case cases[] = {
      {"written numbers", "500 PRINT 1\n20 GOTO 500\n30 GOTO 20\n", {3, 500, 11, 38, 3, 2}},
      {"labels and references",
       "START: PRINT \"HI\"\nLOOP: X = X + 1\nIF X < 3 THEN XX loop\nGOSUB SUB\nGOSUB Sub\nGOTO START\n"
       "GOTO NOWHERE\nSUB: RETURN\nUNUSED: END\n",
       {9, 180, 22, 187, 4, 3}},
      {"a line of 160", "A: PRINT \"" + std::string(148, 'Y') + "\"\nGOTO A\n", {2, 110, 160, 176, 1, 1}},
      {"empty", "", {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    VelBasicDocument document(kDefaultOptions, 100, 10);
    std::istringstream in(c.source);
    std::ostringstream out;
    Reporter quiet;
    WarningCheck check(quiet, document);
    RunPasses(document, in, out, check);
    const std::string written = out.str();
    const Budget budget = BudgetOf(document, written.size(), check.LabelsReferenced());

    const std::vector<std::string> lines = StatementLines(written);
    std::size_t longest = 0;
    for (const std::string& line : lines) longest = std::max(longest, line.size());
    EXPECT_EQ(lines.size(), budget.statements) << c.name;
    EXPECT_EQ(longest, budget.longestLine) << c.name;
    EXPECT_EQ(c.want.statements, budget.statements) << c.name;
    EXPECT_EQ(c.want.highestNumber, budget.highestNumber) << c.name;
    EXPECT_EQ(c.want.longestLine, budget.longestLine) << c.name;
    EXPECT_EQ(c.want.outputBytes, budget.outputBytes) << c.name;
    EXPECT_EQ(c.want.labelsDefined, budget.labelsDefined) << c.name;
    EXPECT_EQ(c.want.labelsReferenced, budget.labelsReferenced) << c.name;
  }
}

}  // namespace
}  // namespace velprep
