// velprep-where: argument parsing, the look-up of numbers and the annotation of a log.
#include "where.h"

#include <algorithm>
#include <filesystem>
#include <istream>
#include <ostream>
#include <system_error>

#include "exit_status.h"
#include "text/char_class.h"
#include "text/dos_text_input.h"
#include "files.h"
#include "text/vel_string.h"

namespace velprep::where {
namespace {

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
std::int64_t DigitsValue(std::string_view digits) {
  std::int64_t value = 0;
  for (const char c : digits) value = std::min<std::int64_t>(value * 10 + (c - '0'), 1'000'000'000);
  return value;
}

bool EndsNumber(std::string_view line, std::size_t at) {
  if (at >= line.size()) return true;
  if (IsLabelChar(line[at])) return false;
  // 2.5 is no line number.
  return !(line[at] == '.' && at + 1 < line.size() && IsDigit(line[at + 1]));
}

std::string Places(const StatementIndex& index, const std::vector<std::uint64_t>& inputLines) {
  std::string text = " (";
  for (std::size_t i = 0; i < inputLines.size(); ++i) {
    if (i > 0) text += ", ";
    text += index.inputFile() + ":" + std::to_string(inputLines[i]);
  }
  return text + ")";
}

// Annotates one log line (without its line feed).
std::string AnnotateLine(std::string_view line, const StatementIndex& index, const std::vector<std::string>& words,
                         bool lineStart) {
  std::string result;
  std::size_t copied = 0;
  const auto annotate = [&](std::size_t digitsBegin, std::size_t digitsEnd) {
    const std::vector<std::uint64_t> inputLines =
        index.InputLinesOf(DigitsValue(line.substr(digitsBegin, digitsEnd - digitsBegin)));
    if (inputLines.empty()) return;
    result.append(line, copied, digitsEnd - copied);
    result += Places(index, inputLines);
    copied = digitsEnd;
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
      annotate(at, end);
      pos = end;
    }
  }
  while (pos < line.size()) {
    if (!IsLetter(line[pos]) || (pos > 0 && IsLabelChar(line[pos - 1]))) {
      ++pos;
      continue;
    }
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
      annotate(at, end);
      pos = end;
    }
  }
  if (copied == 0) return std::string(line);
  result.append(line, copied);
  return result;
}

// The lines of the source, read by the rules velprep reads it by, so that line N is the
// one velprep counted as N. Answers nothing when the file cannot be read.
std::optional<std::vector<std::string>> SourceLines(const std::string& path, std::uint64_t upTo) {
  InputFile file;
  if (file.Open(path) != 0) return std::nullopt;
  std::istream stream(&file);
  DosTextInput input(stream);
  std::vector<std::string> lines;
  while (!input.AtEnd() && lines.size() < upTo) {
    lines.emplace_back();
    input.ReadLine(lines.back());
  }
  if (input.Failed()) return std::nullopt;
  return lines;
}

// Tells on `err` when the source was changed after the map was written: its lines may
// have moved.
void WarnIfSourceIsNewer(const std::string& source, const std::string& mapPath, std::ostream& err) {
  std::error_code ec1;
  std::error_code ec2;
  const auto sourceTime = std::filesystem::last_write_time(source, ec1);
  const auto mapTime = std::filesystem::last_write_time(mapPath, ec2);
  if (!ec1 && !ec2 && sourceTime > mapTime) {
    err << "velprep-where: warning: " << source << " was changed after " << mapPath
        << " was written; run velprep again for a map that fits\n";
  }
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
  return settings;
}

StatementIndex::StatementIndex(const SourceMap& map) : inputFile_(map.inputFile) {
  for (const SourceMapEntry& entry : map.entries) lines_.emplace(entry.number, entry.inputLine);
}

std::vector<std::uint64_t> StatementIndex::InputLinesOf(std::int64_t number) const {
  std::vector<std::uint64_t> found;
  const auto [first, last] = lines_.equal_range(number);
  for (auto it = first; it != last; ++it) found.push_back(it->second);
  return found;
}

void AnnotateLog(std::istream& log, std::ostream& out, const StatementIndex& index,
                 const std::vector<std::string>& words, bool lineStart) {
  std::string line;
  while (std::getline(log, line)) {
    out << AnnotateLine(line, index, words, lineStart);
    if (!log.eof()) out << '\n';  // a last line without a line feed stays so
  }
}

std::string WhereHelp() {
  return "Usage: velprep-where MAP NUMBER...\n"
         "       velprep-where MAP < LOG\n"
         "Leads the line numbers of a program that velprep wrote back to its source, through\n"
         "the map that `velprep infile outfile --map=MAP` wrote.\n"
         "\n"
         "With numbers: prints FILE:LINE: and the source line of each statement numbered so.\n"
         "Without: copies the log on standard input and appends \" (FILE:LINE)\" to every\n"
         "statement number that follows one of the words, or starts a line.\n"
         "\n"
         "  --words=LIST     the words a line number follows, comma-separated, any letter\n"
         "                   case (default: IN,LINE,AT,ERL)\n"
         "  --no-line-start  a number at the start of a log line is not annotated\n"
         "  --help           this text\n"
         "  --version        the version\n"
         "\n"
         "Exit status: 0 done; 1 a number names no statement, or the source cannot be read;\n"
         "2 invalid arguments, or the map cannot be read.\n";
}

int RunWhere(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err) {
  std::string error;
  const std::optional<WhereSettings> settings = ParseWhereArguments(args, error);
  if (!settings) {
    err << "velprep-where: " << error << "\n" << WhereHelp();
    return kExitFailed;
  }
  InputFile mapFile;
  if (mapFile.Open(settings->mapPath) != 0) {
    err << "velprep-where: " << settings->mapPath << ": Could not be opened!\n";
    return kExitFailed;
  }
  std::istream mapStream(&mapFile);
  const std::optional<SourceMap> map = ReadSourceMap(mapStream, error);
  if (!map) {
    err << "velprep-where: " << settings->mapPath << ": " << error << "\n";
    return kExitFailed;
  }
  const StatementIndex index(*map);

  if (settings->numbers.empty()) {
    AnnotateLog(in, out, index, settings->words, settings->lineStart);
    out.flush();
    return out ? kExitClean : kExitFailed;
  }

  int status = kExitClean;
  std::vector<std::vector<std::uint64_t>> found;
  std::uint64_t highest = 0;
  for (const std::string& number : settings->numbers) {
    found.push_back(index.InputLinesOf(DigitsValue(number)));
    for (const std::uint64_t line : found.back()) highest = std::max(highest, line);
  }
  const std::optional<std::vector<std::string>> source = SourceLines(map->inputFile, highest);
  if (!source) {
    err << "velprep-where: " << map->inputFile << ": Could not be opened!\n";
    status = kExitReported;
  } else {
    WarnIfSourceIsNewer(map->inputFile, settings->mapPath, err);
  }
  for (std::size_t i = 0; i < settings->numbers.size(); ++i) {
    if (found[i].empty()) {
      err << "velprep-where: " << settings->numbers[i] << ": no statement has this number in "
          << settings->mapPath << "\n";
      status = kExitReported;
      continue;
    }
    for (const std::uint64_t line : found[i]) {
      out << map->inputFile << ":" << line << ":";
      if (source && line <= source->size()) {
        out << " " << (*source)[line - 1];
      } else if (source) {
        err << "velprep-where: " << map->inputFile << " has no line " << line
            << "; it was changed after the map was written\n";
        status = kExitReported;
      }
      out << "\n";
    }
  }
  out.flush();
  return out ? status : kExitFailed;
}

}  // namespace velprep::where
