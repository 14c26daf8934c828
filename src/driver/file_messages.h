// The console lines of the two programs that convert a file (velprep and
// velprep-unscramble) for what became of their files: the classic lines on standard
// output and the system's reason on standard error.
#pragma once

#include <string>

#include "console.h"
#include "files.h"

namespace velprep {

// Reports why the files of a run could not be opened; answers true when both are ready.
bool ReportOpened(Console& console, const OpenedFiles& opened, const std::string& inputPath,
                  const std::string& outputPath);
// "<infile>: Could not be read!" and the reason.
void ReportNotRead(Console& console, const std::string& inputPath, int error);
// Why the output did not take the place of the old one: "Could not be written!" and the
// reason, or the same-file line when the name came to mean the input (EEXIST).
void ReportNotCommitted(Console& console, const std::string& outputPath, int error);

}  // namespace velprep
