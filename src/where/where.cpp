// velprep-where: argument parsing, the look-up of numbers, the check of the source
// against its map and the annotation of a log.
#include "where.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>
#include <sstream>

#include <sys/stat.h>

#include "exit_status.h"
#include "files.h"
#include "model/token.h"
#include "text/char_class.h"
#include "text/decimal.h"
#include "text/dos_text_input.h"
#include "text/vel_string.h"

namespace velprep::where {
namespace {

// Empty pieces are dropped, so "IN,,AT," gives IN and AT, and an empty list gives no words at all;
// then only numbers at the start of a line can be annotated.
std::vector<std::string> SplitWords(std::string_view list) {
  std::vector<std::string> words;
  for (;;) {
    const std::size_t comma = list.find(',');
    const std::string_view word = list.substr(0, comma);
    if (!word.empty()) words.emplace_back(word);
    if (comma == std::string_view::npos) return words;
    list.remove_prefix(comma + 1);
  }
}

// A number of any length, saturated far above every statement number.
std::int64_t DigitsValue(std::string_view digits) { return LeadingDecimal<std::int64_t>(digits, 1'000'000'000); }

// `at` is the place just behind a run of digits. A label character there makes the digits part of
// a longer name, so they are not taken as a number.
bool EndsNumber(std::string_view line, std::size_t at) {
  if (at >= line.size()) return true;
  if (IsLabelChar(line[at])) return false;
  // 2.5 is no line number.
  return !(line[at] == '.' && at + 1 < line.size() && IsDigit(line[at + 1]));
}

// "FILE:LINE" for each statement, separated by ", "; `withLabels` adds " (LABEL)" behind
// each place that has one.
std::string PlaceList(const StatementIndex& index, const std::vector<StatementIndex::Place>& found, bool withLabels) {
  std::string text;
  for (std::size_t i = 0; i < found.size(); ++i) {
    if (i > 0) text += ", ";
    text += index.FileName(found[i].file) + ":" + std::to_string(found[i].inputLine);
    if (withLabels && !found[i].label.empty()) text += " (" + found[i].label + ")";
  }
  return text;
}

// What a source line leaves once its label is taken off the way the read pass takes it:
// nothing, white space only (a statement under -W, none when white space is compacted),
// or text. Answers the label in `label` (empty: none).
enum class LineRest { kNothing, kWhiteSpace, kText };
LineRest RestOf(std::string_view line, std::string& label) {
  const LabelSpan span = ScanLabel(line, 0);
  label.clear();
  std::size_t restBegin = 0;
  if (span.begin != span.end) {
    label.assign(line.substr(span.begin, span.end - span.begin));
    // The label and one character more go: its colon, or the white space behind a number.
    restBegin = std::min(span.end + 1, line.size());
  }
  if (restBegin == line.size()) return LineRest::kNothing;
  const std::string_view rest = line.substr(restBegin);
  return std::all_of(rest.begin(), rest.end(), [](char c) { return IsWhiteSpace(c); }) ? LineRest::kWhiteSpace
                                                                                       : LineRest::kText;
}

}  // namespace

std::optional<WhereSettings> ParseWhereArguments(const std::vector<std::string>& args, std::string& error) {
  WhereSettings settings;
  bool mapSeen = false;
  bool optionsEnded = false;
  for (const std::string& arg : args) {
    if (!optionsEnded && arg.size() > 2 && arg.compare(0, 2, "--") == 0) {
      if (arg.compare(0, 8, "--words=") == 0) {
        settings.words = SplitWords(std::string_view(arg).substr(8));
        for (const std::string& word : settings.words) {
          if (std::any_of(word.begin(), word.end(), [](char c) { return !IsLetter(c); })) {
            error = "--words: " + word + " is not a word of letters";
            return std::nullopt;
          }
        }
      } else if (arg == "--no-line-start") {
        settings.lineStart = false;
      } else {
        error = "unknown option " + arg;
        return std::nullopt;
      }
      continue;
    }
    if (arg == "--" && mapSeen) {
      // Behind the map, -- starts the command; everything after it is the command's.
      const auto rest = std::find(args.begin(), args.end(), arg) + 1;
      settings.command.assign(rest, args.end());
      break;
    }
    if (!optionsEnded && arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (!mapSeen) {
      settings.mapPath = arg;
      mapSeen = true;
      continue;
    }
    if (arg.empty() || !std::all_of(arg.begin(), arg.end(), [](char c) { return IsDigit(c); })) {
      error = arg + " is not a line number";
      return std::nullopt;
    }
    settings.numbers.push_back(arg);
  }
  if (!mapSeen) {
    error = "no map given";
    return std::nullopt;
  }
  if (settings.command.empty() && !args.empty() && args.back() == "--" && settings.mapPath != "--") {
    error = "no command given after --";
    return std::nullopt;
  }
  if (!settings.command.empty() && !settings.numbers.empty()) {
    error = "numbers and a command cannot be given together";
    return std::nullopt;
  }
  return settings;
}

StatementIndex::StatementIndex(const SourceMap& map, std::vector<std::string> sourceNames)
    : fileNames_(std::move(sourceNames)) {
  const std::size_t files = std::max<std::size_t>(1, map.sources.size());
  fileNames_.resize(files);
  for (std::uint32_t file = 0; file < files; ++file) {
    if (fileNames_[file].empty()) fileNames_[file] = map.FileName(file);
  }
  std::string lastLabel;
  for (const SourceMapEntry& entry : map.entries) {
    rows_.emplace(entry.number, places_.size());
    if (!entry.labels.empty()) {
      lastLabel = entry.labels.front();
      places_.push_back({entry.file, entry.inputLine, lastLabel});
    } else {
      places_.push_back({entry.file, entry.inputLine, lastLabel.empty() ? std::string() : "after " + lastLabel});
    }
  }
}

std::vector<StatementIndex::Place> StatementIndex::PlacesOf(std::int64_t number) const {
  std::vector<Place> found;
  const auto [first, last] = rows_.equal_range(number);
  for (auto it = first; it != last; ++it) found.push_back(places_[it->second]);
  return found;
}

std::string AnnotateLine(std::string_view line, const StatementIndex& index, const std::vector<std::string>& words,
                         bool lineStart, LogForm form) {
  std::string result;
  std::size_t copied = 0;
  // `from` is where the rewritten form replaces the text: at the number, or at the word
  // LINE in front of it.
  const auto annotate = [&](std::size_t from, std::size_t digitsBegin, std::size_t digitsEnd) {
    const std::int64_t number = DigitsValue(line.substr(digitsBegin, digitsEnd - digitsBegin));
    const std::vector<StatementIndex::Place> found = index.PlacesOf(number);
    if (found.empty()) return false;
    if (form == LogForm::kAppend) {
      result.append(line, copied, digitsEnd - copied);
      result += " (" + PlaceList(index, found, false) + ")";
    } else {
      result.append(line, copied, from - copied);
      result += PlaceList(index, found, true);
    }
    copied = digitsEnd;
    return true;
  };
  const auto digitsAt = [&](std::size_t at) {
    std::size_t end = at;
    while (end < line.size() && IsDigit(line[end])) ++end;
    return (end > at && EndsNumber(line, end)) ? end : at;
  };

  std::size_t pos = 0;
  if (lineStart) {
    std::size_t at = 0;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    const std::size_t end = digitsAt(at);
    if (end > at) {
      annotate(at, at, end);
      pos = end;
    }
  }
  while (pos < line.size()) {
    if (!IsLetter(line[pos]) || (pos > 0 && IsLabelChar(line[pos - 1]))) {
      ++pos;
      continue;
    }
    const std::size_t wordBegin = pos;
    std::size_t wordEnd = pos;
    while (wordEnd < line.size() && IsLetter(line[wordEnd])) ++wordEnd;
    const std::string_view word = line.substr(pos, wordEnd - pos);
    pos = wordEnd;
    if (wordEnd < line.size() && IsLabelChar(line[wordEnd])) continue;  // LINE2 is a name
    if (std::none_of(words.begin(), words.end(), [&](const std::string& w) { return TextEquals(w, word); })) continue;
    std::size_t at = wordEnd;
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    if (at < line.size() && (line[at] == '#' || line[at] == ':' || line[at] == '=')) {
      ++at;
      while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    }
    const std::size_t end = digitsAt(at);
    if (end > at) {
      // A word before the word LINE stays: "at line 100" gives "at FILE:LINE".
      annotate(TextEquals(word, "LINE") && wordBegin >= copied ? wordBegin : at, at, end);
      pos = end;
    }
  }
  if (copied == 0) return std::string(line);
  result.append(line, copied);
  return result;
}

void AnnotateLog(std::istream& log, std::ostream& out, const StatementIndex& index,
                 const std::vector<std::string>& words, bool lineStart) {
  std::string line;
  while (std::getline(log, line)) {
    out << AnnotateLine(line, index, words, lineStart);
    // getline sets eof only when the input ends before a line feed is met, so the copy gains no
    // line feed at its end. A carriage return is not removed by getline and stays part of the
    // line.
    if (!log.eof()) out << '\n';  // a last line without a line feed stays so
  }
}

std::string FindSource(const std::string& sourceName, const std::string& mapPath) {
  if (sourceName.empty() || StatusOf(sourceName).ok) return sourceName;
  const std::filesystem::path name(sourceName);
  const std::filesystem::path mapFolder = std::filesystem::path(mapPath).parent_path();
  if (name.is_absolute() || mapFolder.empty()) return sourceName;
  const std::string beside = (mapFolder / name).string();
  return StatusOf(beside).ok ? beside : sourceName;
}

namespace {

// Opens the source at `path` for reading its lines, or says in `problem` why not. A
// device or a FIFO may never end (/dev/zero), and a FIFO may block the open itself, so
// only a regular file is opened.
bool OpenSource(const std::string& path, InputFile& file, std::string& problem) {
  const PathStatus status = StatusOf(path);
  if (status.ok && !S_ISREG(status.status.st_mode)) {
    problem = path + ": not a regular file; its lines cannot be read";
    return false;
  }
  if (!status.ok || file.Open(path) != 0) {
    problem = path + ": Could not be opened!";
    return false;
  }
  return true;
}

}  // namespace

SourceCheck CheckSource(const std::string& path, const SourceMap& map, const std::vector<std::uint64_t>& wanted) {
  SourceCheck check;
  InputFile file;
  if (!OpenSource(path, file, check.problem)) return check;
  std::istream stream(&file);
  DosTextInput input(stream);
  std::vector<std::uint64_t> asked(wanted);
  std::sort(asked.begin(), asked.end());
  auto nextAsked = asked.begin();

  std::string line;
  std::string label;
  std::uint64_t lineNumber = 0;  // lines read so far
  // The labels taken off the lines since the last row of a statement: every line between
  // two rows held no statement in that run (a REM that velprep dropped, say), so the
  // labels on them waited for the next one.
  std::vector<std::string> waiting;
  LineRest lastRest = LineRest::kNothing;
  // Reads up to line `upTo`; answers false when the source ends before it.
  const auto readUpTo = [&](std::uint64_t upTo) {
    while (lineNumber < upTo) {
      if (input.AtEnd()) return false;
      input.ReadLine(line);
      if (input.Failed()) return false;
      ++lineNumber;
      lastRest = RestOf(line, label);
      if (!label.empty()) waiting.push_back(label);
      while (nextAsked != asked.end() && *nextAsked < lineNumber) ++nextAsked;
      if (nextAsked != asked.end() && *nextAsked == lineNumber) check.lines[lineNumber] = line;
    }
    return true;
  };
  for (const SourceMapEntry& row : map.entries) {
    if (check.problem.empty() && row.inputLine <= lineNumber) {
      check.problem =
          path + ":" + std::to_string(row.inputLine) + ": the map's rows are not in the order of the source";
    }
    if (!check.problem.empty()) break;
    if (!readUpTo(row.inputLine)) {
      if (input.Failed()) {
        check.problem = path + ": Could not be read!";
      } else {
        check.problem = path + " has no line " + std::to_string(row.inputLine);
      }
      break;
    }
    // An empty line of its own is an output line of number 0 under -W.
    if (lastRest == LineRest::kNothing && !(row.number == 0 && row.labels.empty())) {
      check.problem = path + ":" + std::to_string(row.inputLine) +
                      ": holds no statement, but the map gives it statement " + std::to_string(row.number);
      break;
    }
    // The row's labels, in their order, among those taken off the lines since the last
    // statement (a label defined twice is bound only once).
    auto from = waiting.begin();
    for (const std::string& wantLabel : row.labels) {
      from = std::find(from, waiting.end(), wantLabel);
      if (from == waiting.end()) {
        check.problem = path + ":" + std::to_string(row.inputLine) + ": the label " + wantLabel + " of statement " +
                        std::to_string(row.number) + " is not there";
        break;
      }
      ++from;
    }
    // The labels waiting were bound to this statement; white space alone may have been
    // no statement (compacted away), and its labels waited for the next.
    if (lastRest == LineRest::kText) waiting.clear();
  }
  // The lines asked for that the rows did not reach.
  if (nextAsked != asked.end() && !input.Failed()) readUpTo(asked.back());
  check.read = !input.Failed();
  return check;
}

SourceCheck CheckSourceBytes(const std::string& path, const SourceFile& source,
                             const std::vector<std::uint64_t>& wanted) {
  SourceCheck check;
  InputFile file;
  if (!OpenSource(path, file, check.problem)) return check;
  std::istream stream(&file);
  std::string bytes;
  char block[1 << 14];
  ContentHasher hasher;
  while (stream.read(block, sizeof block) || stream.gcount() > 0) {
    const std::string_view piece(block, static_cast<std::size_t>(stream.gcount()));
    hasher.Add(piece);
    bytes.append(piece);
  }
  if (stream.bad() || file.ReadError() != 0) {
    check.problem = path + ": Could not be read!";
    return check;
  }
  check.read = true;
  if (hasher.Size() != source.size) {
    check.problem = path + ": " + std::to_string(hasher.Size()) + " bytes, but the map was written from " +
                    std::to_string(source.size);
  } else if (hasher.Hash() != source.hash) {
    check.problem = path + ": not the bytes the map was written from";
  }
  if (wanted.empty()) return check;
  std::istringstream text(bytes);
  DosTextInput input(text);
  const std::uint64_t last = *std::max_element(wanted.begin(), wanted.end());
  std::string line;
  for (std::uint64_t lineNumber = 1; lineNumber <= last && !input.AtEnd(); ++lineNumber) {
    input.ReadLine(line);
    if (std::find(wanted.begin(), wanted.end(), lineNumber) != wanted.end()) check.lines[lineNumber] = line;
  }
  return check;
}

std::string WhereHelp() {
  return "Usage: velprep-where MAP NUMBER...\n"
         "       velprep-where MAP < LOG\n"
         "       velprep-where MAP -- COMMAND [ARGUMENT...]\n"
         "Leads the line numbers of a program that velprep wrote back to its source, through\n"
         "the map that `velprep infile outfile --map=MAP` wrote.\n"
         "\n"
         "With numbers: prints FILE:LINE: and the source line of each statement numbered so.\n"
         "Without: copies the log on standard input and appends \" (FILE:LINE)\" to every\n"
         "statement number that follows one of the words, or starts a line.\n"
         "With a command: runs it (no shell), passes its output through and writes every\n"
         "statement number that follows one of the words as FILE:LINE (LABEL).\n"
         "\n"
         "  --words=LIST     the words a line number follows, comma-separated, any letter\n"
         "                   case (default: IN,LINE,AT,ERL)\n"
         "  --no-line-start  a number at the start of a log line is not annotated\n"
         "  --help           this text\n"
         "  --version        the version\n"
         "\n"
         "Exit status: 0 done; 1 a number names no statement, or the source cannot be read\n"
         "or no longer fits the map; 2 invalid arguments, or the map cannot be read; with a\n"
         "command, the command's.\n";
}

namespace {

// Reads the map at `path`; answers nothing after reporting on the console.
std::optional<SourceMap> ReadMap(const std::string& path, Console& console) {
  InputFile mapFile;
  if (mapFile.Open(path) != 0) {
    console.Problem(path + ": Could not be opened!");
    return std::nullopt;
  }
  std::istream mapStream(&mapFile);
  std::string error;
  std::optional<SourceMap> map = ReadSourceMap(mapStream, error);
  if (!map) console.Problem(path + ": " + error);
  return map;
}

// Tells on standard error why the places may be wrong; answers whether they may be.
bool ReportCheck(const SourceCheck& check, const std::string& source, const std::string& mapPath, Console& console) {
  if (check.problem.empty()) return false;
  if (check.read) {
    console.Problem("warning: " + source + " was changed after " + mapPath +
                    " was written; run velprep again for a map that fits");
  }
  console.Problem(check.problem);
  return true;
}

}  // namespace

int RunWhere(const std::vector<std::string>& args, std::istream& in, Console& console) {
  std::ostream& out = console.Out();
  std::string error;
  const std::optional<WhereSettings> settings = ParseWhereArguments(args, error);
  if (!settings) {
    console.Problem(error);
    console.Err() << WhereHelp();
    return kExitFailed;
  }
  const std::optional<SourceMap> map = ReadMap(settings->mapPath, console);
  if (!map) return kExitFailed;
  // The sources as they are found from here, and the lines of each that are asked for.
  std::vector<std::string> sources;
  for (std::uint32_t file = 0; file < std::max<std::size_t>(1, map->sources.size()); ++file) {
    sources.push_back(FindSource(map->FileName(file), settings->mapPath));
  }
  const StatementIndex index(*map, sources);
  std::vector<std::vector<StatementIndex::Place>> found;
  std::vector<std::vector<std::uint64_t>> wanted(sources.size());
  for (const std::string& number : settings->numbers) {
    found.push_back(index.PlacesOf(DigitsValue(number)));
    for (const StatementIndex::Place& place : found.back()) wanted[place.file].push_back(place.inputLine);
  }
  // A map of one file is checked by its statements and labels; one of many files knows
  // every source's bytes.
  std::vector<SourceCheck> checks;
  bool mayBeWrong = false;
  for (std::uint32_t file = 0; file < sources.size(); ++file) {
    checks.push_back(map->ManyFiles() ? CheckSourceBytes(sources[file], map->sources[file], wanted[file])
                                      : CheckSource(sources[file], *map, wanted[file]));
    mayBeWrong = ReportCheck(checks.back(), sources[file], settings->mapPath, console) || mayBeWrong;
  }

  if (!settings->command.empty()) {
    const int status = RunCommand(settings->command, index, settings->words, console);
    out.flush();
    return status;
  }
  if (settings->numbers.empty()) {
    AnnotateLog(in, out, index, settings->words, settings->lineStart);
    out.flush();
    if (!out) return kExitFailed;
    return mayBeWrong ? kExitReported : kExitClean;
  }

  int status = mayBeWrong ? kExitReported : kExitClean;
  for (std::size_t i = 0; i < settings->numbers.size(); ++i) {
    if (found[i].empty()) {
      console.Problem(settings->numbers[i] + ": no statement has this number in " + settings->mapPath);
      status = kExitReported;
      continue;
    }
    for (const StatementIndex::Place& place : found[i]) {
      out << sources[place.file] << ":" << place.inputLine << ":";
      const SourceCheck& check = checks[place.file];
      if (const auto text = check.lines.find(place.inputLine); text != check.lines.end()) out << " " << text->second;
      out << "\n";
    }
  }
  out.flush();
  return out ? status : kExitFailed;
}

}  // namespace velprep::where
