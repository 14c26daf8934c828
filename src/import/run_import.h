// The command line of velprep-import: "velprep-import NUMBERED LABELLED [options]".
#pragma once

#include <string>
#include <vector>

namespace velprep {
class Console;
}

namespace velprep::import {

// The text of --help.
std::string ImportHelp();

// Reads the command line (the program name excluded), reads NUMBERED, writes LABELLED and
// prints the velprep command that gives NUMBERED back; answers the exit status: 0 written,
// 1 refused (the reasons as FILE:LINE:COLUMN: error: TEXT on standard error, LABELLED left
// alone), 2 usage or a file that could not be read or written.
int RunImport(const std::vector<std::string>& args, Console& console);

}  // namespace velprep::import
