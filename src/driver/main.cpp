// velprep: turns a BASIC program written with labels into a line-numbered one.
#include <string>
#include <vector>

#include "program.h"
#include "run.h"

int main(int argc, char** argv) {
  return velprep::RunProgram("velprep", [&](const velprep::ConsoleBuffer& console) {
    return velprep::RunVelprep(std::vector<std::string>(argv + 1, argv + argc), &console);
  });
}
