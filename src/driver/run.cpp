// The run: check the command line, open both files, run the read pass and the write pass
// on one document (stream_run.h, which the run in memory shares), then put the new output
// in place of the old one.
#include "run.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "checks/source_map.h"
#include "command_line.h"
#include "exit_status.h"
#include "file_messages.h"
#include "files.h"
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

// Why the map cannot go where --map names, or an empty string: it must not take the
// place of the input or the output. The names are compared by where they lead, so that
// a file not written yet, or a link that names nothing yet, is found too.
std::string MapProblem(const RunSettings& settings) {
  const std::string& mapPath = settings.extras.mapPath;
  if (mapPath.empty()) return "";
  if (NamesOneFile(mapPath, settings.inputPath)) return MapInPlaceOf(mapPath, "the input file");
  if (NamesOneFile(mapPath, settings.outputPath)) return MapInPlaceOf(mapPath, "the output file");
  return "";
}

// The map, written the way the output is: to a temporary file beside it, renamed over
// the old map once it is whole. Its bytes are written before the output takes the old
// output's place and it is renamed right after, so that a signal or running out of
// memory on the way keeps both old files. A folder that refuses the temporary file
// refuses the map, so that the old map is never half overwritten.
class MapFile {
 public:
  // Opens the map at `path` and writes `map` to it; a failure is kept for Commit.
  MapFile(const SourceMap& map, const std::string& path, const struct stat& input) : path_(path) {
    const PathStatus status = StatusOf(path);
    error_ = status.ok || status.error == ENOENT
                 ? file_.Open(path, status.ok ? std::optional<struct stat>(status.status) : std::nullopt, input,
                              sameAsInput_, WhenFolderRefuses::kFail)
                 : status.error;
    if (error_ != 0 || sameAsInput_) return;
    std::ostream out(&file_);
    WriteSourceMap(map, out);
    out.flush();  // a failed write shows at the commit
  }

  // Puts the map in place of the old one; answers false when it failed, and the previous
  // map then stays as it was.
  bool Commit() {
    if (error_ == 0 && !sameAsInput_) error_ = file_.Commit();
    return error_ == 0 && !sameAsInput_;
  }

  // Reports on standard error why the map was not written.
  void ReportFailure(Console& console) const {
    // The name came to mean the input since the start of the run.
    if (sameAsInput_ || error_ == EEXIST) {
      console.Problem(MapInPlaceOf(path_, "the input file"));
      return;
    }
    console.Problem(path_ + ": Could not be written!");
    console.SystemError(path_, error_);
  }

 private:
  std::string path_;
  OutputFile file_;
  bool sameAsInput_ = false;
  int error_ = 0;
};

}  // namespace

int RunVelprep(const std::vector<std::string>& args, Console& console) {
  std::ostream& out = console.Out();
  const CommandLine commandLine = ReadCommandLine(args);
  if (const std::optional<int> answered = AnswerCommandLine(commandLine, out, console.Err())) return *answered;
  const RunSettings& settings = commandLine.settings;
  const std::string& inputPath = settings.inputPath;
  const std::string& outputPath = settings.outputPath;

  if (const std::string problem = MapProblem(settings); !problem.empty()) {
    console.Problem(problem);
    return kExitFailed;
  }

  InputFile inputFile;
  OutputFile outputFile;
  if (!ReportOpened(console, OpenBothFiles(inputPath, outputPath, inputFile, outputFile), inputPath, outputPath)) {
    return kExitFailed;
  }

  const RunExtras& extras = settings.extras;
  StreamRun run(settings, out);
  {
    std::istream input(&inputFile);
    std::ostream output(&outputFile);
    if (!run.Passes(input, output)) {
      outputFile.Abandon();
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
  std::optional<MapFile> mapFile;
  if (map) mapFile.emplace(*map, extras.mapPath, inputFile.Status());
  // The output and its map belong together: a signal that comes while the one is put in
  // place waits until the other is too. The output is closed before that, so that a slow
  // device never holds a signal back.
  outputFile.Finish();
  int error = 0;
  bool mapWritten = true;
  {
    const EndingSignalsHeld held;
    error = outputFile.Commit();
    if (error == 0) mapWritten = !mapFile || mapFile->Commit();
  }
  if (error != 0) {
    ReportNotCommitted(console, outputPath, error);
    return kExitFailed;
  }
  // The output stays written when its map fails: it is whole, and the status says that
  // the map is not.
  if (!mapWritten) {
    mapFile->ReportFailure(console);
    return kExitFailed;
  }
  return status;
}

}  // namespace velprep
