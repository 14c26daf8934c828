// What the arguments ask of a program's frame itself, --help or --version, and the line
// of --version. Apart from the frame's console, so that the WebAssembly build answers
// them as the programs do.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace velprep {

enum class FrameRequest { kRun, kHelp, kVersion };

// --help or --version, wherever it stands among the arguments before a lone "--" (the
// first of the two wins), or kRun.
FrameRequest FindFrameRequest(const std::vector<std::string>& args);

// The line of --version: "<name> <version>" and a line end.
std::string VersionLine(std::string_view name);

}  // namespace velprep
