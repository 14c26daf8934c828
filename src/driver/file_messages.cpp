// The console lines for the files of a run: see file_messages.h.
#include "file_messages.h"

#include <cerrno>

namespace velprep {
namespace {

// Turns the outcome of opening, reading or committing a run's files into console lines. The
// classic line goes to the console's output, and where a system error number is at hand it is
// passed to SystemError right after. The two helpers hold the wording for an output that cannot be
// created, so that opening and committing report it alike.
void SameAsInput(Console& console, const std::string& outputPath) {
  console.Out() << outputPath << ": Could not be created! It is the input file.\n";
  console.Out().flush();
}

void NotCreated(Console& console, const std::string& outputPath, int error) {
  console.Out() << outputPath << ": Could not be created!\n";
  console.SystemError(outputPath, error);
}

}  // namespace

bool ReportOpened(Console& console, const OpenedFiles& opened, const std::string& inputPath,
                  const std::string& outputPath) {
  switch (opened.outcome) {
    case OpenedFiles::Outcome::kOpened: return true;
    case OpenedFiles::Outcome::kInputNotOpened:
      console.Out() << inputPath << ": Could not be opened!\n";
      console.SystemError(inputPath, opened.inputError);
      // The output is left alone; it is only said whether it could have been created.
      if (opened.outputError != 0) NotCreated(console, outputPath, opened.outputError);
      console.Out().flush();
      return false;
    case OpenedFiles::Outcome::kSameAsInput: SameAsInput(console, outputPath); return false;
    case OpenedFiles::Outcome::kOutputNotCreated: NotCreated(console, outputPath, opened.outputError); return false;
  }
  // Reached only if outcome holds none of the listed values; the files then count as not opened.
  return false;
}

void ReportNotRead(Console& console, const std::string& inputPath, int error) {
  console.Out() << inputPath << ": Could not be read!\n";
  console.SystemError(inputPath, error);
}

void ReportNotCommitted(Console& console, const std::string& outputPath, int error) {
  // EEXIST stands here for an output name that means the input, so it gets the same-file line and
  // no system reason.
  if (error == EEXIST) {
    SameAsInput(console, outputPath);
    return;
  }
  console.Out() << outputPath << ": Could not be written!\n";
  console.SystemError(outputPath, error);
}

}  // namespace velprep
