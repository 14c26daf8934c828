// The run: check the command line, open both files, run the read pass and the write pass
// on one document (stream_run.h, which the run in memory shares), then put the new output
// in place of the old one.
#include "run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "checks/source_map.h"
#include "command_line.h"
#include "dependencies.h"
#include "disk_sources.h"
#include "exit_status.h"
#include "file_messages.h"
#include "files.h"
#include "sarif.h"
#include "stream_run.h"

namespace velprep {
namespace {

// What --color=auto colours: standard error on a terminal, unless NO_COLOR is set to
// anything but the empty text, as tools agree.
bool ColourTerminal() {
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return false;
  return ::isatty(STDERR_FILENO) == 1;
}

// A file that a run writes beside its output: the source map (--map) and the SARIF log
// (--sarif).
struct SideFileName {
  std::string_view option;  // "--map"
  std::string_view noun;    // "the map"
  const std::string& path;
};

std::string InPlaceOf(const SideFileName& name, const std::string& file) {
  if (name.option == "--map") return MapInPlaceOf(name.path, file);
  return std::string(name.option) + "=" + name.path + ": " + std::string(name.noun) + " would take the place of " +
         file;
}

// Why the map and the log cannot go where their options name, or an empty string: they
// must not take the place of the input, the output or each other. The names are compared
// by where they lead, so that a file not written yet, or a link that names nothing yet, is
// found too.
std::string SideFileProblem(const RunSettings& settings) {
  const SideFileName map{"--map", "the map", settings.extras.mapPath};
  const SideFileName log{"--sarif", "the log", settings.extras.sarifPath};
  const SideFileName deps{"--deps", "the dependency file", settings.extras.depsPath};
  for (const SideFileName& name : {map, log, deps}) {
    if (name.path.empty()) continue;
    if (NamesOneFile(name.path, settings.inputPath)) return InPlaceOf(name, "the input file");
    if (NamesOneFile(name.path, settings.outputPath)) return InPlaceOf(name, "the output file");
  }
  if (!map.path.empty() && !log.path.empty() && NamesOneFile(log.path, map.path)) return InPlaceOf(log, "the map");
  if (!deps.path.empty()) {
    if (!map.path.empty() && NamesOneFile(deps.path, map.path)) return InPlaceOf(deps, "the map");
    if (!log.path.empty() && NamesOneFile(deps.path, log.path)) return InPlaceOf(deps, "the log");
  }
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

// A run of velprep is the whole of its process, and the system takes a process's
// memory back at once when it ends: the run's document (every statement, label and
// place) is left standing to the end instead of being taken apart piece by piece, which
// costs a small program more than writing its output. It stays reachable from here, so
// that a leak checker does not count it.
StreamRun& KeptToTheEnd(std::unique_ptr<StreamRun> run) {
  static StreamRun* kept = nullptr;
  kept = run.release();
  return *kept;
}

}  // namespace

int RunVelprep(const std::vector<std::string>& args, Console& console) {
  std::ostream& out = console.Out();
  const CommandLine commandLine = ReadCommandLine(args);
  if (const std::optional<int> answered = AnswerCommandLine(commandLine, out, console.Err())) return *answered;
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
  // The log holds every diagnostic with its place.
  const bool sarif = !extras.sarifPath.empty();
  StreamRun& run = KeptToTheEnd(std::make_unique<StreamRun>(settings, out, sarif));
  DiskSources sources(extras.includeDirs, {{outputPath, "the output file"},
                                           {extras.mapPath, "the map"},
                                           {extras.sarifPath, "the log"},
                                           {extras.depsPath, "the dependency file"}});
  {
    std::istream input(&inputFile);
    std::ostream output(&outputFile);
    if (!run.Passes(input, output, &sources)) {
      outputFile.Abandon();
      if (const std::string fault = run.IncludedReadFault(); !fault.empty()) {
        console.Err() << fault + "\n";
        return kExitFailed;
      }
      ReportNotRead(console, inputPath, inputFile.ReadError());
      return kExitFailed;
    }
  }
  // Counted by the file itself: the stream no longer tells its position once a write
  // failed, and the figures are of the program, whether or not its file could be written.
  const int status = run.Report(outputFile.Size(), console.Err(), ColourTerminal());
  std::optional<SourceMap> map;
  if (!extras.mapPath.empty()) map = BuildSourceMap(run.Document(), inputPath);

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
    const std::string folder = WorkingFolder();
    SarifRun log{
        inputPath, folder, run.Check(), extras.warningOff, extras.warningsAreErrors, run.Losses(), commandLine.warnings,
        {}};
    for (const ConsoleReporter::DirectiveError& error : run.DirectiveErrors()) {
      log.directiveErrors.push_back({error.at.file, error.at.line, error.at.column, error.length, error.message});
    }
    logFile.emplace(SideFileName{"--sarif", "the log", extras.sarifPath}, inputFile.Status(),
                    [&](std::ostream& file) { WriteSarifLog(log, file); });
  }
  std::optional<SideFile> depsFile;
  if (!extras.depsPath.empty()) {
    const std::string line = MakeDependencyLine(outputPath, run.Document().sources);
    depsFile.emplace(SideFileName{"--deps", "the dependency file", extras.depsPath}, inputFile.Status(),
                     [&](std::ostream& file) { file << line; });
  }
  // The output, its map and its log belong together: a signal that comes while one is put
  // in place waits until the others are too. The output is closed before that, so that a slow
  // device never holds a signal back.
  outputFile.Finish();
  int error = 0;
  bool mapWritten = true;
  bool logWritten = true;
  bool depsWritten = true;
  {
    const EndingSignalsHeld held;
    error = outputFile.Commit();
    if (error == 0) mapWritten = !mapFile || mapFile->Commit();
    if (error == 0) logWritten = !logFile || logFile->Commit();
    if (error == 0) depsWritten = !depsFile || depsFile->Commit();
  }
  if (error != 0) {
    ReportNotCommitted(console, outputPath, error);
    return kExitFailed;
  }
  // The output stays written when its map or its log fails: it is whole, and the status
  // says that the other is not.
  if (!mapWritten) mapFile->ReportFailure(console);
  if (!logWritten) logFile->ReportFailure(console);
  if (!depsWritten) depsFile->ReportFailure(console);
  if (!mapWritten || !logWritten || !depsWritten) return kExitFailed;
  return status;
}

}  // namespace velprep
