// Turns a line-numbered BASIC program into a labelled one that velprep turns back into
// the original: every line number that is a target becomes a label, every reference to
// it that label, and every other byte of the statements stays. What cannot be converted
// faithfully is refused with its place and the fix. The result is checked by running
// velprep's own passes on it, in memory.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velprep::import {

struct ImportSettings {
  std::string labelPrefix = "L";  // --label-prefix=P: the labels are P<number>
  bool remarkNames = false;  // --label-names=remarks: a target line that begins with a remark is named by its words
  bool allTargets = false;   // --all-targets: no marker; the result needs velprep --all-targets
};

// A reason the program cannot be converted, at a 1-based line and column of the input.
struct Refusal {
  std::uint64_t line;
  std::size_t column;
  std::string text;  // what is wrong, and the fix
};

struct ImportResult {
  std::vector<Refusal> refusals;  // empty: the conversion succeeded
  std::string labelled;           // the labelled program
  // The options of the velprep run that gives the original back, as separate words
  // ("-R", "-W", "-N10", "-I10", and "--all-targets" in that style).
  std::vector<std::string> velprepOptions;
  // True when that run gives the original byte for byte, apart from its line ends (velprep
  // ends each line with CR LF); else it gives the same statements in the same order, each
  // target pointing to the same statement.
  bool byteForByte = false;
  std::size_t statements = 0;
  std::size_t labels = 0;
  // What velprep is to write: the check compared it with velprep's own output.
  std::string expectedOutput;
};

// Converts `numbered` (the bytes of the numbered program) and checks the result by running
// velprep's passes on it. A check that fails is a refusal too, on line 0.
ImportResult ImportProgram(std::string_view numbered, const ImportSettings& settings);

// Answers why `prefix` cannot begin the labels, or an empty string.
std::string PrefixProblem(std::string_view prefix);

}  // namespace velprep::import
