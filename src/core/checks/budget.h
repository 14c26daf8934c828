// The budget of a run: how much of each limit of the target the written program uses,
// for users who want to know how close they are before a limit is broken.
#pragma once

#include <cstdint>
#include <string>

namespace velprep {

class VelBasicDocument;

struct Budget {
  std::uint64_t statements = 0;    // statement lines written, of 600
  std::int64_t highestNumber = 0;  // the highest line number written, of 30000
  std::uint64_t longestLine = 0;   // the longest line: number, blank and text, of 160
  std::uint64_t outputBytes = 0;   // bytes of the output file, of 30000
  std::uint64_t labelsDefined = 0;
  std::uint64_t labelsReferenced = 0;  // different labels that a replacement found
};

// The budget of `document` after its write pass; `outputBytes` and `labelsReferenced`
// come from the run, which counted them.
Budget BudgetOf(const VelBasicDocument& document, std::uint64_t outputBytes, std::uint64_t labelsReferenced);

// The table, one row per figure with its limit, each line ended by a line feed. A row
// over its limit is marked "over the limit", one above 90% of it "above 90%".
std::string BudgetTable(const Budget& budget);

}  // namespace velprep
