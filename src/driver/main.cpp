// velprep: turns a BASIC program written with labels into a line-numbered one.
#include <iostream>
#include <string>
#include <vector>

#include "console_buffer.h"
#include "run.h"

int main(int argc, char** argv) {
  // All console text goes through std::cout alone, so it needs no stdio sync.
  std::ios::sync_with_stdio(false);
  velprep::ConsoleBuffer console(stdout);
  std::streambuf* const standard = std::cout.rdbuf(&console);
  const int status = velprep::RunVelprep(std::vector<std::string>(argv + 1, argv + argc));
  std::cout.flush();
  std::cout.rdbuf(standard);
  return status;
}
