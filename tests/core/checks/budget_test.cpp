// The budget table: each figure beside its limit, marked above 90% of it.
#include "checks/budget.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/document.h"

namespace velprep {
namespace {

TEST(Budget, MarksRowsAboveNinetyPercent) {
  Budget budget;
  budget.statements = 541;      // above 90% of 600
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

TEST(Budget, FiguresOfARun) {
  // The longest line counts the number, the blank and the text as written, references
  // replaced; the highest number is the highest written, wherever it stands.
  VelBasicDocument document(kDefaultOptions, 100, 10);
  std::istringstream in("500 PRINT 1\n20 GOTO 500\n30 GOTO 20\n");
  std::ostringstream out;
  Reporter quiet;
  RunPasses(document, in, out, quiet);
  const Budget budget = BudgetOf(document, 33, 2);
  EXPECT_EQ(3u, budget.statements);
  EXPECT_EQ(500, budget.highestNumber);
  EXPECT_EQ(11u, budget.longestLine);
  EXPECT_EQ(33u, budget.outputBytes);
  EXPECT_EQ(3u, budget.labelsDefined);
  EXPECT_EQ(2u, budget.labelsReferenced);
}

}  // namespace
}  // namespace velprep
