// velprep-where: leads the target's line numbers back to the source through velprep's map.
#include <iostream>
#include <string>
#include <vector>

#include "where.h"

int main(int argc, char** argv) {
  return velprep::where::RunWhere(std::vector<std::string>(argv + 1, argv + argc), std::cin, std::cout, std::cerr);
}
