// velprep: turns a BASIC program written with labels into a line-numbered one.
#include "command_line.h"
#include "files.h"
#include "program.h"
#include "run.h"

int main(int argc, char** argv) {
  static constexpr velprep::ProgramInfo kProgram{"velprep", velprep::VelprepHelp};
  return velprep::RunProgram(kProgram, argc, argv, [](const std::vector<std::string>& args, velprep::Console& console) {
    velprep::InstallSignalHandlers();
    return velprep::RunVelprep(args, console);
  });
}
