// velprep-where: leads the line numbers that the target reports back to the source,
// through the source map that `velprep --map=FILE` writes. Given numbers, it prints the
// source line of each; given a log on standard input, it copies the log and appends the
// source place to every line number it finds there.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "checks/source_map.h"

namespace velprep::where {

// The words after which a log names a line number, unless --words= gives others.
inline const std::vector<std::string> kDefaultWords = {"IN", "LINE", "AT", "ERL"};

struct WhereSettings {
  std::string mapPath;
  std::vector<std::string> numbers;  // empty: annotate the log on standard input
  std::vector<std::string> words = kDefaultWords;
  bool lineStart = true;  // a number at the start of a log line counts too
};

// Answers the settings, or nothing and a reason in `error` when the arguments are not
// valid. `args` excludes the program name.
std::optional<WhereSettings> ParseWhereArguments(const std::vector<std::string>& args, std::string& error);

// The statements of a map by their line number; a number may name several statements
// (written numbers are not checked for repetition).
class StatementIndex {
 public:
  explicit StatementIndex(const SourceMap& map);
  // The input lines of the statements numbered `number`, in output order.
  std::vector<std::uint64_t> InputLinesOf(std::int64_t number) const;
  const std::string& inputFile() const { return inputFile_; }

 private:
  std::string inputFile_;
  std::multimap<std::int64_t, std::uint64_t> lines_;
};

// Copies `log` to `out`, appending " (FILE:LINE)" behind every number of a statement
// that stands after one of `words` (any letter case, as a word of its own, then blanks
// and at most one of # : =) or, with `lineStart`, at the start of a line after blanks.
// Numbers that name no statement of the map stay as they are.
void AnnotateLog(std::istream& log, std::ostream& out, const StatementIndex& index,
                 const std::vector<std::string>& words, bool lineStart);

// The help text of --help (the frame answers --help and --version, program.h).
std::string WhereHelp();

// The whole program; answers the exit status: 0 done, 1 a number names no statement or
// the source could not be read, 2 invalid arguments or a map that cannot be read.
int RunWhere(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace velprep::where
