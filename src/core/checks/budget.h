// The budget of a run: how much of each limit of the target the written program uses,
// for users who want to know how close they are before a limit is broken.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velprep {

class VelBasicDocument;

struct Budget {
  std::uint64_t statements = 0;    // statement lines written, of 600
  std::int64_t highestNumber = 0;  // the highest line number written, of 30000
  std::uint64_t longestLine = 0;   // the longest line: number, blank and text, of 160
  std::uint64_t outputBytes = 0;   // bytes of the output file, of 30000
  std::uint64_t labelsDefined = 0;
  std::uint64_t labelsReferenced = 0;  // different labels that a replacement found
  // A program of many files: what each file gives, in the order first read (a file read
  // twice is one row). Empty when the run read the input alone.
  struct File {
    std::string path;
    std::uint64_t statements = 0;   // statement lines written
    std::uint64_t outputBytes = 0;  // bytes of those lines and their diagnostics
    friend bool operator==(const File&, const File&) = default;
  };
  std::vector<File> files = {};
};

// The budget of `document` after its write pass; `outputBytes` and `labelsReferenced`
// come from the run, which counted them.
Budget BudgetOf(const VelBasicDocument& document, std::uint64_t outputBytes, std::uint64_t labelsReferenced);

// The table, one row per figure with its limit, each line ended by a line feed. A row
// over its limit is marked "over the limit", one above 90% of it "above 90%". For a
// program of many files, a table of each file's statements and output bytes follows.
std::string BudgetTable(const Budget& budget);

}  // namespace velprep
