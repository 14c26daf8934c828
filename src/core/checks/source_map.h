// The source map of a run: one entry per output statement with its line number, the
// input line it was read from and the labels bound to it, so that a line number that the
// target reports leads back to the source. The map is a text file of tab-separated
// fields under a header line that names the input file; docs/source-map.md describes it.
// A run that read no included file writes format 1; one that read any writes format 2,
// which lists every source with its size and content hash and gives each statement the
// file it stands in.
#pragma once

#include <algorithm>
#include <cstdint>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/source_files.h"

namespace velprep {

class VelBasicDocument;

struct SourceMapEntry {
  std::int16_t number = 0;          // the statement's line number in the output
  std::uint64_t inputLine = 0;      // 1-based input line it was read from
  std::vector<std::string> labels;  // the labels bound to it, in the order bound
  std::uint32_t file = 0;           // index into the map's sources (0: the input)
  friend bool operator==(const SourceMapEntry&, const SourceMapEntry&) = default;
};

struct SourceMap {
  std::string inputFile;                // as the header names it
  std::vector<SourceMapEntry> entries;  // in output order
  // Format 2: every source of the run, the input first, each with the size and content
  // hash it had when it was read. Empty in format 1, which knows the input alone.
  std::vector<SourceFile> sources = {};

  bool ManyFiles() const { return !sources.empty(); }
  // The name of source `file` (the input's for format 1).
  const std::string& FileName(std::uint32_t file) const {
    return file < sources.size() ? sources[file].path : inputFile;
  }
  friend bool operator==(const SourceMap& a, const SourceMap& b) {
    const auto sameSource = [](const SourceFile& x, const SourceFile& y) {
      return x.path == y.path && x.size == y.size && x.hash == y.hash;
    };
    return a.inputFile == b.inputFile && a.entries == b.entries &&
           std::equal(a.sources.begin(), a.sources.end(), b.sources.begin(), b.sources.end(), sameSource);
  }
};

// The first field of the header line, and the format's version, its second.
inline constexpr std::string_view kSourceMapTag = "velprep-map";
inline constexpr std::string_view kSourceMapVersion = "1";
inline constexpr std::string_view kSourceMapVersionManyFiles = "2";
// The first field of a source's line in format 2.
inline constexpr std::string_view kSourceMapFileTag = "file";

// The map of the statements in `document`, in output order, for the input `inputFile`.
// Call it after the read pass; the numbers are final then. Format 2 when the run read an
// included file, else format 1.
SourceMap BuildSourceMap(const VelBasicDocument& document, std::string inputFile);

// Writes the header line, in format 2 one line per source, and one line per entry.
void WriteSourceMap(const SourceMap& map, std::ostream& out);

// Reads a map. Answers nothing and describes the fault in `error` (with its line) when
// the text is not a map of either format.
std::optional<SourceMap> ReadSourceMap(std::istream& in, std::string& error);

}  // namespace velprep
