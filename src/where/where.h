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
#include <string_view>
#include <utility>
#include <vector>

#include "checks/source_map.h"
#include "console.h"

namespace velprep::where {

// The words after which a log names a line number, unless --words= gives others.
inline const std::vector<std::string> kDefaultWords = {"IN", "LINE", "AT", "ERL"};

struct WhereSettings {
  std::string mapPath;
  std::vector<std::string> numbers;  // empty: annotate the log on standard input
  std::vector<std::string> command;  // after MAP --: the program to run and its arguments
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
  // `sourceNames` are the names the places are given with, by file: the map's, or the
  // paths that led to the sources when the map's names did not (FindSource). A name
  // left out or empty is the map's.
  explicit StatementIndex(const SourceMap& map, std::vector<std::string> sourceNames = {});
  // One statement: the file it stands in, its input line (counted in that file) and the
  // label it is found by: the first label bound to it, or else "after L" for the last
  // label bound to a statement before it; empty when no statement up to it carries one.
  struct Place {
    std::uint32_t file;
    std::uint64_t inputLine;
    std::string label;
  };
  // The statements numbered `number`, in output order.
  std::vector<Place> PlacesOf(std::int64_t number) const;
  // The name of file `file` as places give it.
  const std::string& FileName(std::uint32_t file) const { return fileNames_[file]; }
  std::size_t FileCount() const { return fileNames_.size(); }

 private:
  std::vector<std::string> fileNames_;
  std::multimap<std::int64_t, std::size_t> rows_;  // number -> index of its row
  std::vector<Place> places_;                      // of each row
};

// How a log's line numbers are shown: " (FILE:LINE)" appended behind the number, or the
// number (with a word LINE in front of it) replaced by "FILE:LINE (LABEL)".
enum class LogForm { kAppend, kRewrite };

// Copies `log` to `out`, appending " (FILE:LINE)" behind every number of a statement
// that stands after one of `words` (any letter case, as a word of its own, then blanks
// and at most one of # : =) or, with `lineStart`, at the start of a line after blanks.
// Numbers that name no statement of the map stay as they are.
void AnnotateLog(std::istream& log, std::ostream& out, const StatementIndex& index,
                 const std::vector<std::string>& words, bool lineStart);

// Annotates one line of a log, without its line feed, in the form given.
std::string AnnotateLine(std::string_view line, const StatementIndex& index, const std::vector<std::string>& words,
                         bool lineStart, LogForm form = LogForm::kAppend);

// Whether the source still fits its map, read by the rules velprep reads it by: every
// row's line must hold a statement (or be the empty line of a row numbered 0), and every
// label of a row must be taken off that line or off the lines after the statement before
// it. `lines` holds the text of the input lines asked for that the source has.
struct SourceCheck {
  bool read = false;    // the source was opened and read
  std::string problem;  // why it could not be read, or where it no longer fits; empty: it fits
  std::map<std::uint64_t, std::string> lines;
};
SourceCheck CheckSource(const std::string& path, const SourceMap& map, const std::vector<std::uint64_t>& wanted);

// The same for a source of a map of many files (format 2), which gives each source's size
// and content hash: the file at `path` must have those bytes still; `lines` holds the
// input lines asked for that it has.
SourceCheck CheckSourceBytes(const std::string& path, const SourceFile& source,
                             const std::vector<std::uint64_t>& wanted);

// The path that leads to the map's source: its name as it stands when that leads to a
// file from the current folder, else the name taken relative to the map's folder when
// that leads to one, else the name as it stands.
std::string FindSource(const std::string& sourceName, const std::string& mapPath);

// Runs `command` (a program looked up on PATH, and its arguments; no shell), copies its
// standard output and standard error to the console's as they come, each line with its
// line numbers rewritten (LogForm::kRewrite, after `words`), and answers its exit
// status: 128 + N when signal N ended it, 127 when it could not be started.
int RunCommand(const std::vector<std::string>& command, const StatementIndex& index,
               const std::vector<std::string>& words, Console& console);

// The help text of --help (the frame answers --help and --version, program.h).
std::string WhereHelp();

// The whole program; answers the exit status: 0 done, 1 a number names no statement or
// the source could not be read or no longer fits the map, 2 invalid arguments or a map
// that cannot be read. With a command, its exit status. Each line it writes on standard
// error goes there in one write (Console::Problem), so that a write that fails never
// leaves half a line in front of the reason the frame gives for it.
int RunWhere(const std::vector<std::string>& args, std::istream& in, Console& console);

}  // namespace velprep::where
