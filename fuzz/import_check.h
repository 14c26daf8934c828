// One checked run of velprep-import's conversion in memory, shared by the fuzz target
// velprep_import_fuzzer and tests/import/import_fuzz_test.cpp. The first byte of an input
// chooses the settings; the rest is the numbered program. A program that is accepted must
// come back from velprep's passes as promised (the conversion's own check, made here once
// more from the outside); a refused one must say where and why, and leave nothing behind.
#pragma once

#include <algorithm>
#include <cstdint>
#include <sstream>
#include <string>
#include <string_view>

#include "import.h"
#include "model/document.h"

namespace velprep::fuzzing {

inline import::ImportSettings ImportSettingsOf(std::uint8_t flags) {
  import::ImportSettings settings;
  settings.remarkNames = (flags & 1) != 0;
  settings.allTargets = (flags & 2) != 0;
  if (flags & 4) settings.labelPrefix = "LINE_";
  return settings;
}

// The original's lines, each ended by CR LF as velprep ends them.
inline std::string DosLines(std::string_view text) {
  std::string out;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    out.append(line).append("\r\n");
    pos = end + 1;
  }
  return out;
}

// Answers what went wrong; empty when every rule holds.
inline std::string CheckImportInput(std::string_view data) {
  const std::uint8_t flags = data.empty() ? 0 : static_cast<std::uint8_t>(data[0]);
  const std::string_view numbered = data.empty() ? data : data.substr(1);
  const import::ImportResult result = import::ImportProgram(numbered, ImportSettingsOf(flags));
  if (!result.refusals.empty()) {
    for (const import::Refusal& r : result.refusals) {
      if (r.line == 0 || r.text.find("a fault of velprep-import") != std::string::npos) {
        return "import: its own check failed: " + r.text;
      }
      if (r.column == 0 || r.text.empty()) return "import: a refusal without its place or reason";
    }
    if (!result.labelled.empty()) return "import: a refused program left a labelled text";
    return "";
  }
  // velprep's passes, as the printed command runs them.
  std::uint16_t options = OptAutoNumber;
  std::int16_t start = 0;
  std::int16_t step = 0;
  bool keepsRemarks = false;
  bool keepsSpace = false;
  for (const std::string& option : result.velprepOptions) {
    if (option == "-R") keepsRemarks = true;
    if (option == "-W") keepsSpace = true;
    if (option == "--all-targets") options |= OptAllTargets;
    if (option.rfind("-N", 0) == 0) start = static_cast<std::int16_t>(std::stoi(option.substr(2)));
    if (option.rfind("-I", 0) == 0) step = static_cast<std::int16_t>(std::stoi(option.substr(2)));
  }
  if (!keepsRemarks || !keepsSpace) return "import: the printed command drops remarks or compacts space";
  VelBasicDocument document(options, start, step);
  std::istringstream in(result.labelled);
  std::ostringstream out;
  Reporter silent;
  RunPasses(document, in, out, silent);
  if (document.errorTotal != 0 || document.consoleOnlyErrors != 0) return "import: velprep reports errors";
  const std::string written = out.str();
  if (written != result.expectedOutput) return "import: velprep writes otherwise than the import predicted";
  if (result.byteForByte && written != DosLines(numbered)) {
    return "import: byte for byte was promised, but velprep writes otherwise";
  }
  // The same number of statements as the original has lines, in any case.
  const std::size_t statements = static_cast<std::size_t>(std::count(written.begin(), written.end(), '\n'));
  if (statements != result.statements) return "import: another number of statements than the original's lines";
  return "";
}

}  // namespace velprep::fuzzing
