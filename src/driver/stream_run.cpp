// The run of velprep on streams: see stream_run.h.
#include "stream_run.h"

#include <algorithm>

#include "checks/budget.h"
#include "exit_status.h"
#include "located.h"
#include "usage.h"

namespace velprep {

// Each line goes to standard error whole, its line end included, in one write: a write
// that fails there never leaves half a line in front of the reason that follows it.
std::optional<int> AnswerCommandLine(const CommandLine& commandLine, std::ostream& out, std::ostream& err) {
  if (commandLine.request == Request::kUsage) {
    // The reason goes first: the usage text ends without a line end.
    if (!commandLine.problem.empty()) err << "velprep: " + commandLine.problem + "\n";
    out << UsageText();
    out.flush();
    return kExitFailed;
  }
  if (commandLine.request == Request::kHelp) {
    out << VelprepHelp();
    return kExitClean;
  }
  for (const std::string& warning : commandLine.warnings) err << "velprep: warning: " + warning + "\n";
  return std::nullopt;
}

std::string MapInPlaceOf(const std::string& mapPath, const std::string& what) {
  return "--map=" + mapPath + ": the map would take the place of " + what;
}

StreamRun::StreamRun(const RunSettings& settings, std::ostream& out, bool keepEveryPlace)
    : settings_(settings),
      out_(out),
      document_(settings.options, settings.startNumber, settings.step),
      consoleReporter_(out, !settings.extras.quiet, &document_.sources) {
  const RunExtras& extras = settings.extras;
  // The check only looks on while the passes report: what reaches the console stays.
  // Warnings are on by default; it looks on unless every one is off and nothing else
  // needs it.
  const bool anyWarning =
      std::find(extras.warningOff.begin(), extras.warningOff.end(), false) != extras.warningOff.end();
  if (keepEveryPlace || anyWarning || extras.warn || extras.stats) {
    check_.emplace(consoleReporter_, document_,
                   WarningsShown{extras.warningOff, extras.warn || keepEveryPlace, extras.unusedLabelsEverywhere});
  }
}

bool StreamRun::Passes(std::istream& input, std::ostream& output, SourceProvider* sources) {
  DirectiveSettings& directives = document_.directives;
  directives.on = settings_.extras.directives;
  directives.defines = settings_.extras.defines;
  directives.provider = sources;
  directives.hashSources = !settings_.extras.mapPath.empty();
  document_.sources[0].path = settings_.inputPath;
  return RunPasses(document_, input, output, check_ ? static_cast<Reporter&>(*check_) : consoleReporter_);
}

std::vector<std::string> StreamRun::DirectiveErrorLines() const {
  std::vector<std::string> lines;
  for (const ConsoleReporter::DirectiveError& error : consoleReporter_.DirectiveErrors()) {
    const SourceLocation& at = error.at;
    const std::string& path = at.file < document_.sources.size() ? document_.sources[at.file].path : "";
    lines.push_back(path + ":" + std::to_string(at.line) + ":" + std::to_string(at.column) +
                    ": error: " + error.message);
  }
  return lines;
}

std::string StreamRun::IncludedReadFault() const {
  const std::vector<ConsoleReporter::DirectiveError>& errors = consoleReporter_.DirectiveErrors();
  if (errors.empty() || !errors.back().readFault) return "";
  return DirectiveErrorLines().back();
}

int StreamRun::Report(std::uint64_t written, std::ostream& err, bool terminal) {
  const RunExtras& extras = settings_.extras;
  const std::string& inputPath = settings_.inputPath;
  const bool colour =
      extras.colour == RunExtras::Colour::kAuto ? terminal : extras.colour == RunExtras::Colour::kAlways;
  // Directive errors first: a file not read explains the diagnostics behind it.
  for (const std::string& line : DirectiveErrorLines()) err << line + "\n";
  if (extras.stats) out_ << BudgetTable(BudgetOf(document_, written, check_->LabelsReferenced()));

  // Bytes of a scrambled file that the target will not see are an error of the run,
  // though the console and the file stay as they are.
  if (settings_.options & OptScramble) {
    losses_ = FindScrambleLosses(document_, written);
    for (const ScrambleLoss& loss : losses_) {
      const std::string_view path = loss.file == 0 ? std::string_view(inputPath) : document_.sources[loss.file].path;
      err << ScrambleLossLine(path, loss, colour) + "\n";
    }
  }

  // The warnings that are on and, with --warn, every diagnostic, in the editors' form.
  // Standard error is not buffered, and a run may have a million lines for it.
  std::size_t warnings = 0;
  if (check_) {
    std::string block;
    warnings = PutLocatedLines(*check_, extras.warningOff, inputPath,
                               [&](const std::string& line) {
                                 block.append(line).append("\n");
                                 if (block.size() >= (std::size_t{1} << 16)) {
                                   err << block;
                                   block.clear();
                                 }
                               },
                               {extras.warn, extras.warningsAreErrors, extras.carets, colour});
    err << block;
    err.flush();
  }
  const bool reported = document_.errorTotal > 0 || document_.consoleOnlyErrors > 0 || document_.directiveErrors > 0;
  return reported || !losses_.empty() || (extras.warningsAreErrors && warnings > 0) ? kExitReported : kExitClean;
}

}  // namespace velprep
