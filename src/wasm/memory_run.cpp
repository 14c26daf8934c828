// The run in memory, step by step as the command line's run makes it (src/driver/run.cpp),
// with strings where that run has files.
#include "memory_run.h"

#include <algorithm>
#include <sstream>

#include "checks/budget.h"
#include "checks/scramble_losses.h"
#include "checks/source_map.h"
#include "checks/warning_check.h"
#include "command_line.h"
#include "console_reporter.h"
#include "exit_status.h"
#include "frame_request.h"
#include "located.h"
#include "model/document.h"
#include "usage.h"

namespace velprep {
namespace {

void Run(const std::vector<std::string>& args, std::string_view inputBytes, MemoryRun& run) {
  std::ostringstream console;
  std::string& errors = run.errors;
  const auto finish = [&](int status) {
    run.console = console.str();
    run.status = status;
  };
  // --help and --version, as the programs' frame answers them.
  switch (FindFrameRequest(args)) {
    case FrameRequest::kRun: break;
    case FrameRequest::kHelp: console << VelprepHelp(); return finish(kExitClean);
    case FrameRequest::kVersion: console << VersionLine("velprep"); return finish(kExitClean);
  }
  const CommandLine commandLine = ReadCommandLine(args);
  if (commandLine.request == Request::kUsage) {
    // The reason goes first: the usage text ends without a line end.
    if (!commandLine.problem.empty()) errors += "velprep: " + commandLine.problem + "\n";
    console << UsageText();
    return finish(kExitFailed);
  }
  const RunSettings& settings = commandLine.settings;
  const std::string& inputPath = settings.inputPath;
  const RunExtras& extras = settings.extras;
  // In memory a name is a file: the map and the output may not take the input's name.
  for (const std::string* other : {&inputPath, &settings.outputPath}) {
    if (!extras.mapPath.empty() && extras.mapPath == *other) {
      errors += "velprep: --map=" + extras.mapPath + ": the map would take the place of " +
                (other == &inputPath ? "the input file" : "the output file") + "\n";
      return finish(kExitFailed);
    }
  }
  if (settings.outputPath == inputPath) {
    console << settings.outputPath << ": Could not be created! It is the input file.\n";
    return finish(kExitFailed);
  }

  VelBasicDocument document(settings.options, settings.startNumber, settings.step);
  ConsoleReporter consoleReporter(console);
  // The page places every diagnostic, so the check always looks on; it passes every
  // report on unchanged; standard error shows the warnings that are on, and with --warn
  // every located diagnostic too.
  WarningCheck check(consoleReporter, document);
  std::ostringstream output;
  {
    std::istringstream input{std::string(inputBytes)};
    RunPasses(document, input, output, check);  // a string is always read to its end
  }
  const bool reported = document.errorTotal > 0 || document.consoleOnlyErrors > 0;
  run.output = output.str();
  const std::uint64_t written = run.output.size();
  if (extras.stats) console << BudgetTable(BudgetOf(document, written, check.LabelsReferenced()));
  std::ostringstream map;
  WriteSourceMap(BuildSourceMap(document, inputPath), map);
  run.map = map.str();

  bool lost = false;
  if (settings.options & OptScramble) {
    for (const ScrambleLoss& loss : FindScrambleLosses(document, written)) {
      errors += ScrambleLossLine(inputPath, loss, extras.colour == RunExtras::Colour::kAlways) + "\n";
      run.places.push_back({loss.inputLine, 0, false, "", loss.text});
      lost = true;
    }
  }
  const std::vector<Warning> warnings = check.Warnings();
  const std::vector<LocatedDiagnostic> diagnostics = check.Diagnostics();
  std::size_t warningsShown = 0;
  // Warnings are on by default, as on the command line; the diagnostics join them with --warn.
  // The page is no terminal: colour only when asked for.
  warningsShown = PutLocatedLines(
      check, extras.warningOff, inputPath, [&](const std::string& line) { errors.append(line).append("\n"); },
      {extras.warn, extras.warningsAreErrors, extras.carets, extras.colour == RunExtras::Colour::kAlways});
  {
    for (const Warning& w : warnings) {
      if (extras.warningOff[static_cast<std::size_t>(w.kind)]) continue;
      run.places.push_back({w.inputLine, w.column, true, std::string(WarningName(w.kind)), w.text});
    }
  }
  for (const LocatedDiagnostic& d : diagnostics) run.places.push_back({d.inputLine, d.column, false, "", d.text});
  std::stable_sort(run.places.begin(), run.places.end(), [](const RunPlace& a, const RunPlace& b) {
    if (a.line != b.line) return a.line < b.line;
    if (a.column != b.column) return a.column < b.column;
    return a.warning && !b.warning;
  });
  finish(reported || lost || (extras.warningsAreErrors && warningsShown > 0) ? kExitReported : kExitClean);
}

void AppendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      json.append(1, '\\').append(1, static_cast<char>(c));
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      json.append("\\u00").append(1, kHex[c >> 4]).append(1, kHex[c & 15]);
      ++i;
      continue;
    }
    if (c < 0x80) {
      json += static_cast<char>(c);
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence is kept; any other byte becomes U+FFFD.
    const std::size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    bool whole = length > 0 && i + length <= text.size() && c < 0xf5;
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (whole && length >= 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second >= 0xa0) || (c == 0xf0 && second < 0x90) ||
          (c == 0xf4 && second >= 0x90)) {
        whole = false;
      }
    }
    if (whole) {
      json.append(text.substr(i, length));
      i += length;
    } else {
      json.append("\xef\xbf\xbd");
      ++i;
    }
  }
  json += '"';
}

}  // namespace

MemoryRun RunInMemory(const std::vector<std::string>& args, std::string_view input) {
  MemoryRun run;
  Run(args, input, run);
  return run;
}

std::string PlacesJson(const std::vector<RunPlace>& places) {
  std::string json = "[";
  for (const RunPlace& place : places) {
    if (json.size() > 1) json += ',';
    json.append("{\"line\":").append(std::to_string(place.line));
    json.append(",\"column\":").append(std::to_string(place.column));
    json.append(",\"warning\":").append(place.warning ? "true" : "false");
    json.append(",\"name\":");
    AppendJsonString(json, place.name);
    json.append(",\"text\":");
    AppendJsonString(json, place.text);
    json += '}';
  }
  return json + "]";
}

}  // namespace velprep
