// Builds, writes and reads the source map. The header is `velprep-map`, the version and
// the input file's name, tab-separated; in format 1 each further line is a statement's
// number, its input line and its labels (separated by blanks), tab-separated. Format 2
// puts a line per source after the header (`file`, its index, size, content hash in 16
// hexadecimal digits and name) and the statement's file between its number and its input
// line. Labels never hold white space; a file name may, so a backslash, tab, line feed or
// carriage return in it is written as \\, \t, \n or \r.
#include "checks/source_map.h"

#include <charconv>
#include <cstdio>
#include <unordered_map>

#include "model/document.h"

namespace velprep {
namespace {

std::string EscapeName(std::string_view name) {
  std::string escaped;
  for (const char c : name) {
    switch (c) {
      case '\\': escaped += "\\\\"; break;
      case '\t': escaped += "\\t"; break;
      case '\n': escaped += "\\n"; break;
      case '\r': escaped += "\\r"; break;
      default: escaped.push_back(c);
    }
  }
  return escaped;
}

std::optional<std::string> UnescapeName(std::string_view escaped) {
  std::string name;
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] != '\\') {
      name.push_back(escaped[i]);
      continue;
    }
    if (++i == escaped.size()) return std::nullopt;
    switch (escaped[i]) {
      case '\\': name.push_back('\\'); break;
      case 't': name.push_back('\t'); break;
      case 'n': name.push_back('\n'); break;
      case 'r': name.push_back('\r'); break;
      default: return std::nullopt;
    }
  }
  return name;
}

// Splits at every tab.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t tab = line.find('\t');
    fields.push_back(line.substr(0, tab));
    if (tab == std::string_view::npos) return fields;
    line.remove_prefix(tab + 1);
  }
}

template <typename Number>
bool ParseNumber(std::string_view text, Number& value) {
  if (text.empty() || text[0] == '+') return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value);
  return fault == std::errc() && end == text.data() + text.size();
}

std::string Hexadecimal(std::uint64_t value) {
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(value));
  return digits;
}

bool ParseHexadecimal(std::string_view text, std::uint64_t& value) {
  if (text.size() != 16) return false;
  const auto [end, fault] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  return fault == std::errc() && end == text.data() + text.size();
}

void WriteLabels(const std::vector<std::string>& labels, std::ostream& out) {
  for (std::size_t i = 0; i < labels.size(); ++i) {
    if (i > 0) out << ' ';
    out << labels[i];
  }
}

}  // namespace

SourceMap BuildSourceMap(const VelBasicDocument& document, std::string inputFile) {
  std::unordered_map<const VelBasicLine*, std::vector<std::string>> labelsOf;
  document.labels.ForEach(
      [&](std::string_view label, const VelBasicLine* line) { labelsOf[line].emplace_back(label); });
  SourceMap map{std::move(inputFile), {}};
  if (document.sources.size() > 1) {
    map.sources = document.sources;
    map.sources.front().path = map.inputFile;
  }
  map.entries.reserve(document.lines.size());
  for (const std::unique_ptr<VelBasicLine>& line : document.lines) {
    SourceMapEntry entry{line->number, line->inputLineNumber, {}, line->file};
    if (const auto found = labelsOf.find(line.get()); found != labelsOf.end()) entry.labels = std::move(found->second);
    map.entries.push_back(std::move(entry));
    // A run of empty lines gives an output line for each of them.
    for (std::uint64_t n = 1; n < line->lineCount; ++n)
      map.entries.push_back({line->number, line->inputLineNumber + n, {}, line->file});
  }
  return map;
}

void WriteSourceMap(const SourceMap& map, std::ostream& out) {
  // Format 1 while the run read the input alone, so that its maps stay as they were.
  const bool manyFiles = map.ManyFiles();
  out << kSourceMapTag << '\t' << (manyFiles ? kSourceMapVersionManyFiles : kSourceMapVersion) << '\t'
      << EscapeName(map.inputFile) << '\n';
  if (manyFiles) {
    for (std::size_t i = 0; i < map.sources.size(); ++i) {
      const SourceFile& source = map.sources[i];
      out << kSourceMapFileTag << '\t' << i << '\t' << source.size << '\t' << Hexadecimal(source.hash) << '\t'
          << EscapeName(source.path) << '\n';
    }
  }
  for (const SourceMapEntry& entry : map.entries) {
    out << entry.number << '\t';
    if (manyFiles) out << entry.file << '\t';
    out << entry.inputLine << '\t';
    WriteLabels(entry.labels, out);
    out << '\n';
  }
}

std::optional<SourceMap> ReadSourceMap(std::istream& in, std::string& error) {
  SourceMap map;
  std::string line;
  std::uint64_t lineNumber = 0;
  bool manyFiles = false;
  const auto fault = [&](const std::string& what) {
    error = "line " + std::to_string(lineNumber) + ": " + what;
    return std::nullopt;
  };
  while (std::getline(in, line)) {
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a copy edited with DOS line ends
    const std::vector<std::string_view> fields = Fields(line);
    if (lineNumber == 1) {
      if (fields.size() != 3 || fields[0] != kSourceMapTag) return fault("not a velprep source map");
      if (fields[1] == kSourceMapVersionManyFiles) {
        manyFiles = true;
      } else if (fields[1] != kSourceMapVersion) {
        return fault("a source map of version " + std::string(fields[1]) + ", not 1 or 2");
      }
      std::optional<std::string> name = UnescapeName(fields[2]);
      if (!name) return fault("a bad escape in the input file's name");
      map.inputFile = std::move(*name);
      continue;
    }
    // Format 2: the sources, in the order of their indexes, before the statements.
    if (manyFiles && !fields.empty() && fields[0] == kSourceMapFileTag) {
      if (!map.entries.empty()) return fault("a file after the statements");
      if (fields.size() != 5) return fault("not five tab-separated fields");
      std::size_t index = 0;
      if (!ParseNumber(fields[1], index) || index != map.sources.size()) {
        return fault("not file " + std::to_string(map.sources.size()) + ": " + std::string(fields[1]));
      }
      SourceFile source;
      if (!ParseNumber(fields[2], source.size)) return fault("no size: " + std::string(fields[2]));
      if (!ParseHexadecimal(fields[3], source.hash)) return fault("no content hash: " + std::string(fields[3]));
      std::optional<std::string> name = UnescapeName(fields[4]);
      if (!name) return fault("a bad escape in a file's name");
      source.path = std::move(*name);
      if (index == 0 && source.path != map.inputFile) return fault("file 0 is not the input file");
      map.sources.push_back(std::move(source));
      continue;
    }
    if (manyFiles && map.sources.empty()) return fault("no files before the statements");
    SourceMapEntry entry;
    const std::size_t fileFields = manyFiles ? 1 : 0;
    if (fields.size() != 3 + fileFields)
      return fault(manyFiles ? "not four tab-separated fields" : "not three tab-separated fields");
    if (!ParseNumber(fields[0], entry.number)) return fault("no line number: " + std::string(fields[0]));
    if (manyFiles && (!ParseNumber(fields[1], entry.file) || entry.file >= map.sources.size())) {
      return fault("no file: " + std::string(fields[1]));
    }
    if (!ParseNumber(fields[1 + fileFields], entry.inputLine) || entry.inputLine == 0) {
      return fault("no input line: " + std::string(fields[1 + fileFields]));
    }
    std::string_view labels = fields[2 + fileFields];
    while (!labels.empty()) {
      const std::size_t blank = labels.find(' ');
      if (blank != 0) entry.labels.emplace_back(labels.substr(0, blank));
      if (blank == std::string_view::npos) break;
      labels.remove_prefix(blank + 1);
    }
    map.entries.push_back(std::move(entry));
  }
  if (in.bad()) return fault("could not be read");
  if (lineNumber == 0) {
    error = "empty, not a velprep source map";
    return std::nullopt;
  }
  if (manyFiles && map.sources.empty()) return fault("no files");
  return map;
}

}  // namespace velprep
