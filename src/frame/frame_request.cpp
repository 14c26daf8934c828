// The frame's own requests: see frame_request.h.
#include "frame_request.h"

#include "version.h"

namespace velprep {

FrameRequest FindFrameRequest(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // With `-- --help` the loop stops here and the answer is kRun, leaving that `--help` to the
    // program.
    if (arg == "--") break;
    // Whole arguments are compared, without regard to their neighbours: `-o --help` answers kHelp,
    // `--help=x` does not.
    if (arg == "--help") return FrameRequest::kHelp;
    if (arg == "--version") return FrameRequest::kVersion;
  }
  return FrameRequest::kRun;
}

std::string VersionLine(std::string_view name) { return std::string(name).append(" ").append(kVersion).append("\n"); }

}  // namespace velprep
