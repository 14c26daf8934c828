// The run: check the command line, open both files, run the read pass and the write pass
// on one document, then put the new output in place of the old one.
#include "run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <functional>
#include <optional>
#include <string>

#include "checks/budget.h"
#include "checks/scramble_losses.h"
#include "checks/source_map.h"
#include "checks/warning_check.h"
#include "command_line.h"
#include "console_reporter.h"
#include "exit_status.h"
#include "file_messages.h"
#include "files.h"
#include "located.h"
#include "model/document.h"
#include "sarif.h"
#include "usage.h"

namespace velprep {
namespace {

// A file that a run writes beside its output: the source map (--map) and the SARIF log
// (--sarif).
struct SideFileName {
  std::string_view option;  // "--map"
  std::string_view noun;    // "the map"
  const std::string& path;
};

std::string InPlaceOf(const SideFileName& name, const std::string& file) {
  return std::string(name.option) + "=" + name.path + ": " + std::string(name.noun) + " would take the place of " + file;
}

// Why the map and the log cannot go where their options name, or an empty string: they
// must not take the place of the input, the output or each other. The names are compared
// by where they lead, so that a file not written yet, or a link that names nothing yet, is
// found too.
std::string SideFileProblem(const RunSettings& settings) {
  const SideFileName map{"--map", "the map", settings.extras.mapPath};
  const SideFileName log{"--sarif", "the log", settings.extras.sarifPath};
  for (const SideFileName& name : {map, log}) {
    if (name.path.empty()) continue;
    if (NamesOneFile(name.path, settings.inputPath)) return InPlaceOf(name, "the input file");
    if (NamesOneFile(name.path, settings.outputPath)) return InPlaceOf(name, "the output file");
  }
  if (!map.path.empty() && !log.path.empty() && NamesOneFile(log.path, map.path)) return InPlaceOf(log, "the map");
  return "";
}

// The map or the log, written the way the output is: to a temporary file beside it,
// renamed over the old one once it is whole. Its bytes are written before the output
// takes the old output's place and it is renamed right after, so that a signal or running
// out of memory on the way keeps all old files. A folder that refuses the temporary file
// refuses it, so that the old file is never half overwritten.
class SideFile {
 public:
  // Opens the file that `name` names and lets `write` fill it; a failure is kept for
  // Commit.
  SideFile(const SideFileName& name, const struct stat& input, const std::function<void(std::ostream&)>& write)
      : option_(name.option), noun_(name.noun), path_(name.path) {
    const PathStatus status = StatusOf(path_);
    error_ = status.ok || status.error == ENOENT
                 ? file_.Open(path_, status.ok ? std::optional<struct stat>(status.status) : std::nullopt, input,
                              sameAsInput_, WhenFolderRefuses::kFail)
                 : status.error;
    if (error_ != 0 || sameAsInput_) return;
    std::ostream out(&file_);
    write(out);
    out.flush();  // a failed write shows at the commit
  }

  // Puts the file in place of the old one; answers false when it failed, and the previous
  // one then stays as it was.
  bool Commit() {
    if (error_ == 0 && !sameAsInput_) error_ = file_.Commit();
    return error_ == 0 && !sameAsInput_;
  }

  // Reports on standard error why the file was not written.
  void ReportFailure(Console& console) const {
    // The name came to mean the input since the start of the run.
    if (sameAsInput_ || error_ == EEXIST) {
      console.Problem(InPlaceOf({option_, noun_, path_}, "the input file"));
      return;
    }
    console.Problem(path_ + ": Could not be written!");
    console.SystemError(path_, error_);
  }

 private:
  std::string_view option_;
  std::string_view noun_;
  std::string path_;
  OutputFile file_;
  bool sameAsInput_ = false;
  int error_ = 0;
};

// The folder of the run, for the log's address of a relative input; empty when the system
// does not tell it.
std::string WorkingFolder() {
  std::string folder(4096, '\0');
  while (::getcwd(folder.data(), folder.size()) == nullptr) {
    if (errno != ERANGE || folder.size() > (std::size_t{1} << 20)) return "";
    folder.resize(folder.size() * 2);
  }
  folder.resize(folder.find('\0'));
  return folder;
}

// Writes the warnings that are switched on and, with --warn, every diagnostic, in the
// editors' form, ordered by their place, on `err`. Answers how many warnings it wrote.
std::size_t WriteLocated(const WarningCheck& check, const RunExtras& extras, const std::string& inputPath,
                         std::ostream& err) {
  // Standard error is not buffered, and a run may have a million lines for it.
  std::string block;
  const std::size_t written = PutLocatedLines(check, extras.warningOff, inputPath,
                                              [&](const std::string& line) {
                                                block.append(line).append("\n");
                                                if (block.size() >= (std::size_t{1} << 16)) {
                                                  err << block;
                                                  block.clear();
                                                }
                                              },
                                              {extras.warn, extras.warningsAreErrors});
  err << block;
  err.flush();
  return written;
}

}  // namespace

int RunVelprep(const std::vector<std::string>& args, Console& console) {
  std::ostream& out = console.Out();
  const CommandLine commandLine = ReadCommandLine(args);
  if (commandLine.request == Request::kUsage) {
    // The reason goes first: the usage text ends without a line end.
    if (!commandLine.problem.empty()) console.Problem(commandLine.problem);
    out << UsageText();
    out.flush();
    return kExitFailed;
  }
  if (commandLine.request == Request::kHelp) {
    out << VelprepHelp();
    return kExitClean;
  }
  for (const std::string& warning : commandLine.warnings) console.Problem("warning: " + warning);
  const RunSettings& settings = commandLine.settings;
  const std::string& inputPath = settings.inputPath;
  const std::string& outputPath = settings.outputPath;

  if (const std::string problem = SideFileProblem(settings); !problem.empty()) {
    console.Problem(problem);
    return kExitFailed;
  }

  InputFile inputFile;
  OutputFile outputFile;
  if (!ReportOpened(console, OpenBothFiles(inputPath, outputPath, inputFile, outputFile), inputPath, outputPath)) {
    return kExitFailed;
  }

  const RunExtras& extras = settings.extras;
  bool reported = false;
  std::uint64_t written = 0;  // bytes of the output file
  std::optional<SourceMap> map;
  VelBasicDocument document(settings.options, settings.startNumber, settings.step);
  ConsoleReporter consoleReporter(out, !settings.extras.quiet);
  // The check only looks on while the passes report: what reaches the console stays.
  std::optional<WarningCheck> check;
  // Warnings are on by default; the check runs unless every one is off and nothing else
  // needs it.
  const bool anyWarning =
      std::find(extras.warningOff.begin(), extras.warningOff.end(), false) != extras.warningOff.end();
  // The log holds every diagnostic with its place.
  const bool sarif = !extras.sarifPath.empty();
  if (anyWarning || extras.warn || extras.stats || sarif) {
    check.emplace(consoleReporter, document, WarningsShown{extras.warningOff, extras.warn || sarif});
  }
  {
    std::istream input(&inputFile);
    std::ostream output(&outputFile);
    if (!RunPasses(document, input, output, check ? static_cast<Reporter&>(*check) : consoleReporter)) {
      outputFile.Abandon();
      ReportNotRead(console, inputPath, inputFile.ReadError());
      return kExitFailed;
    }
    reported = document.errorTotal > 0 || document.consoleOnlyErrors > 0;
    // Counted by the file itself: the stream no longer tells its position once a write
    // failed, and the figures are of the program, whether or not its file could be written.
    written = outputFile.Size();
    if (extras.stats) {
      out << BudgetTable(BudgetOf(document, written, check->LabelsReferenced()));
    }
    if (!extras.mapPath.empty()) map = BuildSourceMap(document, inputPath);
  }

  // Bytes of a scrambled file that the target will not see are an error of the run,
  // though the console and the file stay as they are.
  std::vector<ScrambleLoss> losses;
  if (settings.options & OptScramble) losses = FindScrambleLosses(document, written);
  for (const ScrambleLoss& loss : losses) console.Err() << ScrambleLossLine(inputPath, loss) << "\n";
  const bool lost = !losses.empty();
  const std::size_t warnings = anyWarning || extras.warn ? WriteLocated(*check, extras, inputPath, console.Err()) : 0;

  // The new output replaces the old one only after a run whose every part arrived, the
  // console text on both standard output and standard error included.
  out.flush();
  if (console.OutError() != 0 || console.ErrError() != 0) {
    outputFile.Abandon();  // the frame reports the reason
    return kExitFailed;
  }
  // The output's bytes go to its file before the map's: on a disk that fills up the output
  // gets the room first, and a map that finds none is reported under its own name.
  outputFile.pubsync();
  std::optional<SideFile> mapFile;
  if (map) {
    mapFile.emplace(SideFileName{"--map", "the map", extras.mapPath}, inputFile.Status(),
                    [&](std::ostream& file) { WriteSourceMap(*map, file); });
  }
  std::optional<SideFile> logFile;
  if (sarif) {
    SarifRun log{inputPath, "", &*check, extras.warningOff, extras.warningsAreErrors, std::move(losses),
                 commandLine.warnings};
    const std::string folder = WorkingFolder();
    log.folder = folder;
    logFile.emplace(SideFileName{"--sarif", "the log", extras.sarifPath}, inputFile.Status(),
                    [&](std::ostream& file) { WriteSarifLog(log, file); });
  }
  // The output, its map and its log belong together: a signal that comes while one is put
  // in place waits until the others are too. The output is closed before that, so that a slow
  // device never holds a signal back.
  outputFile.Finish();
  int error = 0;
  bool mapWritten = true;
  bool logWritten = true;
  {
    const EndingSignalsHeld held;
    error = outputFile.Commit();
    if (error == 0) mapWritten = !mapFile || mapFile->Commit();
    if (error == 0) logWritten = !logFile || logFile->Commit();
  }
  if (error != 0) {
    ReportNotCommitted(console, outputPath, error);
    return kExitFailed;
  }
  // The output stays written when its map or its log fails: it is whole, and the status
  // says that the other is not.
  if (!mapWritten) mapFile->ReportFailure(console);
  if (!logWritten) logFile->ReportFailure(console);
  if (!mapWritten || !logWritten) return kExitFailed;
  return reported || lost || (extras.warningsAreErrors && warnings > 0) ? kExitReported : kExitClean;
}

}  // namespace velprep
