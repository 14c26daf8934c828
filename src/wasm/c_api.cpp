// The interface that JavaScript calls: a run on bytes in the module's memory, and its
// parts read back one by one. velprep.mjs (the worker and the tests) wraps it.
#include <emscripten/emscripten.h>

#include <cstddef>
#include <string>
#include <vector>

#include "checks/warnings.h"
#include "memory_run.h"

namespace {

struct WebRun {
  velprep::MemoryRun run;
  std::string places;  // as JSON
};

// The files that the next run's #include lines may name, given one by one before it.
std::vector<velprep::MemoryFile>& PendingFiles() {
  static std::vector<velprep::MemoryFile> files;
  return files;
}

const std::string* PartOf(const WebRun* run, int part) {
  switch (part) {
    case 0: return &run->run.output;
    case 1: return &run->run.console;
    case 2: return &run->run.errors;
    case 3: return &run->run.map;
    case 4: return &run->places;
    default: return nullptr;
  }
}

}  // namespace

extern "C" {

// Holds a file for the next run's #include lines: the `nameSize` bytes at `name` are its
// path ("lib/sound.bas"), the `size` bytes at `bytes` its content. velprep_run takes the
// files given since the last run.
EMSCRIPTEN_KEEPALIVE void velprep_file(const char* name, std::size_t nameSize, const char* bytes, std::size_t size) {
  PendingFiles().push_back({std::string(name, nameSize), std::string(bytes, size)});
}

// Runs velprep on the `size` bytes at `input`, with the files given by velprep_file.
// `args` holds the command line without the program name, each argument ended by a NUL
// byte, `argsSize` bytes in all. The run lives until velprep_free.
EMSCRIPTEN_KEEPALIVE WebRun* velprep_run(const char* input, std::size_t size, const char* args, std::size_t argsSize) {
  std::vector<std::string> list;
  for (std::size_t at = 0; at < argsSize;) {
    std::size_t end = at;
    while (end < argsSize && args[end] != '\0') ++end;
    list.emplace_back(args + at, end - at);
    at = end + 1;
  }
  auto* run = new WebRun;
  const std::vector<velprep::MemoryFile> files = std::move(PendingFiles());
  PendingFiles().clear();
  run->run = velprep::RunInMemory(list, std::string_view(input, size), files);
  run->places = velprep::PlacesJson(run->run.places);
  return run;
}

EMSCRIPTEN_KEEPALIVE int velprep_status(const WebRun* run) { return run->run.status; }

// One part of the run's result, by number: 0 the output bytes, 1 standard output, 2
// standard error, 3 the map, 4 the places as JSON. An unknown number gives an empty text.
EMSCRIPTEN_KEEPALIVE const char* velprep_part(const WebRun* run, int part) {
  const std::string* text = PartOf(run, part);
  return text != nullptr ? text->data() : "";
}

EMSCRIPTEN_KEEPALIVE std::size_t velprep_part_size(const WebRun* run, int part) {
  const std::string* text = PartOf(run, part);
  return text != nullptr ? text->size() : 0;
}

EMSCRIPTEN_KEEPALIVE void velprep_free(WebRun* run) { delete run; }

// The names of the warnings, as --warn=no-NAME takes them, separated by blanks.
EMSCRIPTEN_KEEPALIVE const char* velprep_warning_names() {
  static const std::string names = [] {
    std::string all;
    for (const velprep::WarningRow& row : velprep::kWarningRows) {
      if (!all.empty()) all += ' ';
      all += row.name;
    }
    return all;
  }();
  return names.c_str();
}

// For each warning, in the order of velprep_warning_names: '1' when it is on without any
// option, '0' when only --warn or --warn=NAME turns it on.
EMSCRIPTEN_KEEPALIVE const char* velprep_warnings_on_by_default() {
  static const std::string on = [] {
    std::string all;
    for (const velprep::WarningRow& row : velprep::kWarningRows) all += row.onByDefault ? '1' : '0';
    return all;
  }();
  return on.c_str();
}

}  // extern "C"
