// The run's options from the client, checked one by one with the command line's parser,
// so that the server takes exactly what `velprep infile outfile <options>` takes.
#include "features/run_options.h"

#include <optional>

#include "command_line.h"
#include "model/document.h"

namespace velprep::lsp {
namespace {

// True when an option the parser takes changes only what the command line writes.
bool WithoutEffectHere(const std::string& option) {
  const std::optional<RunSettings> alone = ParseCommandLine({"in", "out", option});
  return alone && (!alone->extras.mapPath.empty() || alone->extras.stats || alone->extras.warningsAreErrors ||
                   alone->extras.quiet || !alone->extras.sarifPath.empty() || !alone->extras.depsPath.empty());
}

}  // namespace

RunOptions DefaultRunOptions() { return {kDefaultOptions, kDefaultStartNumber, kDefaultStep, {}}; }

std::vector<std::string> SplitOptions(const std::string& typed) {
  std::vector<std::string> strings;
  std::size_t pos = 0;
  while (pos < typed.size()) {
    const std::size_t begin = typed.find_first_not_of(" \t", pos);
    if (begin == std::string::npos) break;
    std::size_t end = typed.find_first_of(" \t", begin);
    if (end == std::string::npos) end = typed.size();
    strings.push_back(typed.substr(begin, end - begin));
    pos = end;
  }
  return strings;
}

ParsedOptions ParseRunOptions(const std::vector<std::string>& options) {
  ParsedOptions parsed{DefaultRunOptions(), {}, {}};
  // The editor shows every warning unless the options leave some out.
  std::vector<std::string> args = {"in", "out", "--warn"};
  for (const std::string& option : options) {
    if (!ParseCommandLine({"in", "out", option})) {
      parsed.refused.push_back(option);
    } else if (WithoutEffectHere(option)) {
      parsed.leftOut.push_back(option);
    } else {
      args.push_back(option);
    }
  }
  const std::optional<RunSettings> settings = ParseCommandLine(args);
  if (settings) {
    const RunExtras& extras = settings->extras;
    parsed.run = {settings->options, settings->startNumber, settings->step,     extras.warningOff,
                  extras.directives, extras.defines,        extras.includeDirs, extras.unusedLabelsEverywhere};
  }
  return parsed;
}

}  // namespace velprep::lsp
