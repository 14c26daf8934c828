// velprep-import: turns a line-numbered BASIC program into a labelled one that velprep
// turns back into the original.
#include <string>
#include <vector>

#include "program.h"
#include "run_import.h"

int main(int argc, char** argv) {
  return velprep::RunProgram("velprep-import", [&](const velprep::ConsoleBuffer&) {
    return velprep::import::RunImport(std::vector<std::string>(argv + 1, argv + argc));
  });
}
