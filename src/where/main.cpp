// velprep-where: leads the target's line numbers back to the source through velprep's map.
#include <iostream>
#include <string>
#include <vector>

#include "program.h"
#include "where.h"

int main(int argc, char** argv) {
  static constexpr velprep::ProgramInfo kProgram{"velprep-where", velprep::where::WhereHelp};
  return velprep::RunProgram(kProgram, argc, argv, [](const std::vector<std::string>& args, velprep::Console& console) {
    return velprep::where::RunWhere(args, std::cin, console);
  });
}
