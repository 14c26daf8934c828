// velprep-unscramble: undoes a file that velprep wrote with -E, as the reader on the
// target does, and writes the plain program bytes.
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "scrambler.h"
#include "version.h"

namespace {

void Usage() {
  std::cout << "Command Line Format:\n"
               "velprep-unscramble infile outfile\n"
               "Undoes a file written by velprep -E and writes the plain program up to its\n"
               "end marker (byte 3) or the end of the file. A byte 3 inside the program text\n"
               "ends the plain program too: the file format cannot tell the two apart.\n";
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--help") {
      Usage();
      return 0;
    }
    if (arg == "--version") {
      std::cout << "velprep " << velprep::kVersion << "\n";
      return 0;
    }
  }
  if (argc != 3) {
    Usage();
    return 2;
  }
  std::ifstream input(argv[1], std::ios::in | std::ios::binary);
  if (!input) {
    std::cout << argv[1] << ": Could not be opened!\n";
    return 2;
  }
  const std::string scrambled((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
  const velprep::UnscrambleResult result = velprep::UnscrambleFile(scrambled);
  if (!result.hasKey) {
    std::cout << argv[1] << ": Too short to hold a key (" << scrambled.size()
              << " bytes; a scrambled file has at least 308)!\n";
    return 2;
  }
  std::ofstream output(argv[2], std::ios::out | std::ios::binary | std::ios::trunc);
  if (!output) {
    std::cout << argv[2] << ": Could not be created!\n";
    return 2;
  }
  output.write(result.plain.data(), static_cast<std::streamsize>(result.plain.size()));
  output.close();
  if (output.fail()) {
    std::cout << argv[2] << ": Could not be written!\n";
    return 2;
  }
  return 0;
}
