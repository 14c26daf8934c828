// The run: check the command line, open both files, run the read pass and the write pass
// on one document, then put the new output in place of the old one.
#include "run.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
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
#include "usage.h"

namespace velprep {
namespace {

std::string MapInPlaceOf(const std::string& mapPath, const std::string& file) {
  return "--map=" + mapPath + ": the map would take the place of " + file;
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

// --color=auto colours a terminal only, and none when NO_COLOR is set to anything but
// the empty text, as tools agree.
bool ColourShown(RunExtras::Colour colour) {
  if (colour != RunExtras::Colour::kAuto) return colour == RunExtras::Colour::kAlways;
  const char* noColour = std::getenv("NO_COLOR");
  if (noColour != nullptr && *noColour != '\0') return false;
  return ::isatty(STDERR_FILENO) == 1;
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
                                              {extras.warn, extras.warningsAreErrors, extras.carets,
                                               ColourShown(extras.colour)});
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
  bool reported = false;
  std::uint64_t written = 0;  // bytes of the output file
  std::optional<SourceMap> map;
  VelBasicDocument document(settings.options, settings.startNumber, settings.step);
  ConsoleReporter consoleReporter(out);
  // The check only looks on while the passes report: what reaches the console stays.
  std::optional<WarningCheck> check;
  // Warnings are on by default; the check runs unless every one is off and nothing else
  // needs it.
  const bool anyWarning =
      std::find(extras.warningOff.begin(), extras.warningOff.end(), false) != extras.warningOff.end();
  if (anyWarning || extras.warn || extras.stats) {
    check.emplace(consoleReporter, document, WarningsShown{extras.warningOff, extras.warn});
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
  bool lost = false;
  if (settings.options & OptScramble) {
    for (const ScrambleLoss& loss : FindScrambleLosses(document, written)) {
      console.Err() << ScrambleLossLine(inputPath, loss, ColourShown(extras.colour)) << "\n";
      lost = true;
    }
  }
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
  return reported || lost || (extras.warningsAreErrors && warnings > 0) ? kExitReported : kExitClean;
}

}  // namespace velprep
