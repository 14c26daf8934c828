// The source map of a run: one entry per output statement with its line number, the
// input line it was read from and the labels bound to it, so that a line number that the
// target reports leads back to the source. The map is a text file of tab-separated
// fields under a header line that names the input file; docs/source-map.md describes it.
#pragma once

#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace velprep {

class VelBasicDocument;

struct SourceMapEntry {
  std::int16_t number = 0;          // the statement's line number in the output
  std::uint64_t inputLine = 0;      // 1-based input line it was read from
  std::vector<std::string> labels;  // the labels bound to it, in the order bound
  friend bool operator==(const SourceMapEntry&, const SourceMapEntry&) = default;
};

struct SourceMap {
  std::string inputFile;                // as the header names it
  std::vector<SourceMapEntry> entries;  // in output order
  friend bool operator==(const SourceMap&, const SourceMap&) = default;
};

// The first field of the header line, and the format's version, its second.
inline constexpr std::string_view kSourceMapTag = "velprep-map";
inline constexpr std::string_view kSourceMapVersion = "1";

// The map of the statements in `document`, in output order, for the input `inputFile`.
// Call it after the read pass; the numbers are final then.
SourceMap BuildSourceMap(const VelBasicDocument& document, std::string inputFile);

// Writes the header line and one line per entry.
void WriteSourceMap(const SourceMap& map, std::ostream& out);

// Reads a map. Answers nothing and describes the fault in `error` (with its line) when
// the text is not a map of this version.
std::optional<SourceMap> ReadSourceMap(std::istream& in, std::string& error);

}  // namespace velprep
