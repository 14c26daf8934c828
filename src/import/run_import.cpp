// velprep-import's run: the options, the files (through the command line's file layer:
// the same-file refusal, the temporary file renamed over the old one, read errors), the
// conversion and what it prints.
#include "run_import.h"

#include <algorithm>
#include <cerrno>
#include <istream>
#include <optional>
#include <ostream>
#include <string_view>

#include "checks/warnings.h"
#include "console.h"
#include "exit_status.h"
#include "files.h"
#include "import.h"

namespace velprep::import {
namespace {

constexpr int kWritten = kExitClean;
constexpr int kRefused = kExitReported;
constexpr int kNotWritten = kExitFailed;
// The reasons printed for one refused program; a file of thousands of bad lines says so
// once in a line of its own.
constexpr std::size_t kShownReasons = 50;

constexpr std::string_view kUsage =
    "Usage: velprep-import NUMBERED LABELLED [options]\n"
    "Writes LABELLED, a labelled program that velprep turns back into the\n"
    "line-numbered program NUMBERED, checks it and prints that velprep command.\n"
    "Options:\n"
    "  --label-prefix=P       the labels are P<number> (default L)\n"
    "  --label-names=remarks  a target line that begins with a remark is named\n"
    "                         by its words (REM *** PRINT THE BOARD: PRINT_THE_BOARD)\n"
    "  --all-targets          no XX markers: the result needs velprep --all-targets\n"
    "  --help                 this text\n"
    "  --version              the version\n";

int Usage(Console& console, const std::string& problem) {
  if (!problem.empty()) console.Problem(problem);
  console.Err() << kUsage << std::flush;
  return kNotWritten;
}

// A file name as a shell reads it back.
std::string ShellWord(const std::string& word) {
  const bool plain = !word.empty() && word.find_first_not_of(
                                          "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                          "0123456789_./-+=,") == std::string::npos;
  if (plain) return word;
  std::string quoted = "'";
  for (const char c : word) quoted.append(c == '\'' ? "'\\''" : std::string(1, c));
  return quoted.append("'");
}

int FileError(Console& console, const std::string& name, int error) {
  console.SystemError(name, error);
  return kNotWritten;
}

int SameFileRefused(Console& console, const std::string& labelled) {
  console.Problem(labelled + ": is the numbered program itself; name another file for the labelled one");
  return kNotWritten;
}

}  // namespace

std::string ImportHelp() { return std::string(kUsage); }

int RunImport(const std::vector<std::string>& args, Console& console) {
  std::vector<std::string> files;
  ImportSettings settings;
  for (const std::string& arg : args) {
    if (arg.rfind("--", 0) != 0) {
      if (files.size() == 2) return Usage(console, "one more file name than the two: '" + arg + "'");
      files.push_back(arg);
    } else if (arg.rfind("--label-prefix=", 0) == 0) {
      settings.labelPrefix = arg.substr(15);
      if (const std::string problem = PrefixProblem(settings.labelPrefix); !problem.empty()) {
        return Usage(console, "'" + arg + "': " + problem);
      }
    } else if (arg == "--label-names=remarks") {
      settings.remarkNames = true;
    } else if (arg == "--label-names=numbers") {
      settings.remarkNames = false;
    } else if (arg == "--all-targets") {
      settings.allTargets = true;
    } else {
      return Usage(console, "unknown option '" + arg + "'");
    }
  }
  if (files.size() < 2) return Usage(console, files.empty() ? "" : "missing the name of the labelled program to write");
  const std::string& numberedPath = files[0];
  const std::string& labelledPath = files[1];

  // The labelled program must never take the place of the numbered one: the names are
  // compared before the input is opened, and again on the open input.
  const PathStatus labelledStatus = StatusOf(labelledPath);
  const PathStatus numberedStatus = StatusOf(numberedPath);
  if (labelledPath == numberedPath ||
      (labelledStatus.ok && numberedStatus.ok && SameFile(labelledStatus.status, numberedStatus.status))) {
    return SameFileRefused(console, labelledPath);
  }
  InputFile input;
  if (const int error = input.Open(numberedPath); error != 0) return FileError(console, numberedPath, error);
  if (!labelledStatus.ok && labelledStatus.error != ENOENT)
    return FileError(console, labelledPath, labelledStatus.error);
  if (labelledStatus.ok && SameFile(input.Status(), labelledStatus.status))
    return SameFileRefused(console, labelledPath);

  std::string numbered;
  {
    std::istream in(&input);
    char block[65536];
    while (in.read(block, sizeof block) || in.gcount() > 0)
      numbered.append(block, static_cast<std::size_t>(in.gcount()));
    if (in.bad() || input.ReadError() != 0)
      return FileError(console, numberedPath, input.ReadError() != 0 ? input.ReadError() : EIO);
  }

  const ImportResult result = ImportProgram(numbered, settings);
  if (!result.refusals.empty()) {
    std::string text;
    const std::size_t shown = std::min(result.refusals.size(), kShownReasons);
    for (std::size_t k = 0; k < shown; ++k) {
      const Refusal& r = result.refusals[k];
      if (r.line == 0) {
        text.append(numberedPath).append(": error: ").append(r.text);
      } else {
        text.append(FormatLocated(numberedPath, r.line, r.column, "error", r.text));
      }
      text.push_back('\n');
    }
    if (result.refusals.size() > shown) {
      text.append(numberedPath).append(": ").append(std::to_string(result.refusals.size() - shown));
      text.append(" more reasons, not shown\n");
    }
    console.Err() << text << numberedPath << ": not imported; " << labelledPath << " was not written\n" << std::flush;
    return kRefused;
  }

  OutputFile output;
  bool sameAsInput = false;
  const int openError =
      output.Open(labelledPath, labelledStatus.ok ? std::optional<struct stat>(labelledStatus.status) : std::nullopt,
                  input.Status(), sameAsInput);
  if (sameAsInput) return SameFileRefused(console, labelledPath);
  if (openError != 0) return FileError(console, labelledPath, openError);
  {
    std::ostream out(&output);
    out << result.labelled;
    out.flush();  // a failed write shows at the commit
  }

  // The command is printed before the labelled file takes the old one's place, which it
  // does only when all of that text arrived, as with velprep's own output.
  std::string command = "velprep " + ShellWord(labelledPath) + " OUTFILE";
  for (const std::string& option : result.velprepOptions) command.append(" ").append(option);
  console.Out() << command << "\n";
  if (result.byteForByte) {
    console.Out() << "  gives " << numberedPath
                  << " back byte for byte, apart from its line ends (velprep writes CR LF)\n";
  } else {
    console.Out() << "  gives the statements of " << numberedPath
                  << " back in the same order, each target on the same statement; numbers or blanks differ\n";
  }
  console.Out().flush();
  if (console.OutError() != 0 || console.ErrError() != 0) {
    output.Abandon();  // the frame reports the reason
    return kNotWritten;
  }
  output.Finish();
  int error = 0;
  {
    const EndingSignalsHeld held;  // a signal now waits until the file is in place
    error = output.Commit();
  }
  if (error != 0) return FileError(console, labelledPath, error);
  return kWritten;
}

}  // namespace velprep::import
