// velprep-import: turns a line-numbered BASIC program into a labelled one that velprep
// turns back into the original.
#include <string>
#include <vector>

#include "files.h"
#include "program.h"
#include "run_import.h"

int main(int argc, char** argv) {
  static constexpr velprep::ProgramInfo kProgram{"velprep-import", velprep::import::ImportHelp};
  return velprep::RunProgram(kProgram, argc, argv, [](const std::vector<std::string>& args, velprep::Console& console) {
    velprep::InstallSignalHandlers();
    return velprep::import::RunImport(args, console);
  });
}
