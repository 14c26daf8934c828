// The make dependency line: see dependencies.h.
#include "dependencies.h"

#include <algorithm>

namespace velprep {

// Builds one make rule by appending names to a single string, each passed through MakeName so that
// make reads its special characters as part of the name.
std::string MakeName(std::string_view name) {
  std::string escaped;
  for (const char c : name) {
    if (c == ' ' || c == '\t' || c == '#') escaped.push_back('\\');
    if (c == '$') escaped.push_back('$');
    escaped.push_back(c);
  }
  return escaped;
}

std::string MakeDependencyLine(std::string_view output, const std::vector<SourceFile>& sources) {
  std::string line = MakeName(output).append(":");
  std::vector<std::string_view> listed;
  for (const SourceFile& source : sources) {
    // Paths are compared as spelled, before escaping, so two spellings of one file are both
    // listed.
    if (std::find(listed.begin(), listed.end(), source.path) != listed.end()) continue;
    listed.push_back(source.path);
    line.append(" ").append(MakeName(source.path));
  }
  return line.append("\n");
}

}  // namespace velprep
