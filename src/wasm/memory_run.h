// One run of velprep on a program held in memory, as the command line would make it on a
// file of the same bytes: the same options, the same output bytes, the same text on
// standard output and standard error, the same map and exit status. No file is opened;
// the two file names of the command line only name the program in the lines they appear
// in, and two equal names are one file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velprep {

// A diagnostic, a warning or a lost byte of a scrambled file, placed in the program.
struct RunPlace {
  std::string file;      // the file the place stands in: the input's name, or an included file's
  std::uint64_t line;    // from 1, in that file; 0: the run as a whole (the output size)
  std::uint64_t column;  // from 1, in bytes of the input line; 0 where only the line is known
  bool warning;
  std::string name;  // a warning's name, as --warn=no-NAME takes it; empty for an error
  std::string text;
};

struct MemoryRun {
  int status = 0;
  std::string output;   // the output file's bytes; empty when it would not be written
  std::string console;  // standard output
  std::string errors;   // standard error
  std::string map;      // the map file the run would write with --map, also without it
  // Every error of the run, and the warnings that --warn leaves on, ordered by place.
  std::vector<RunPlace> places;
};

// A file held in memory that an #include may name: its path ("lib/sound.bas"), taken
// from the folder the page runs in, and its bytes.
struct MemoryFile {
  std::string path;
  std::string bytes;
};

// Runs velprep with `args`, the command line without the program name ("program.bas",
// "program.out", then the options), on `input`, the bytes of the input file. With
// directives on, an #include is looked up among `files` as the command line looks it up
// on the disk: in the folder of the file that includes it, then in each --include-dir.
MemoryRun RunInMemory(const std::vector<std::string>& args, std::string_view input,
                      const std::vector<MemoryFile>& files = {});

// The places as a JSON array of objects {file, line, column, warning, name, text}; bytes
// of the texts that are not UTF-8 become U+FFFD.
std::string PlacesJson(const std::vector<RunPlace>& places);

}  // namespace velprep
