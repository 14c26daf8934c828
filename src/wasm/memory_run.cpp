// The run in memory: the command line's run on streams (src/driver/stream_run.h), with
// strings where the command line's run (src/driver/run.cpp) has files.
#include "memory_run.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "checks/source_map.h"
#include "checks/warnings.h"
#include "command_line.h"
#include "exit_status.h"
#include "frame_request.h"
#include "stream_run.h"

namespace velprep {
namespace {

// A path as a name of the files in memory: "./lib/../a.bas" and "a.bas" are one file.
std::string MemoryName(std::string_view path) {
  std::string name = std::filesystem::path(std::string(path)).lexically_normal().generic_string();
  return name == "." ? std::string() : name;
}

// The #include lines answered from the files in memory, looked up as the command line
// looks them up on the disk; the output and the map of the run are no file to include.
class MemorySources : public SourceProvider {
 public:
  // The input is one of the files too, so that including it is found to be a cycle.
  MemorySources(const std::vector<MemoryFile>& files, const RunSettings& settings, std::string_view input)
      : settings_(settings), input_{settings.inputPath, std::string(input)} {
    files_.push_back({MemoryName(input_.path), &input_});
    for (const MemoryFile& file : files) files_.push_back({MemoryName(file.path), &file});
  }

  IncludedSource Read(std::string_view name, std::string_view includingPath) override {
    IncludedSource answer;
    std::string tried;
    for (const std::string& folder : IncludeFolders(name, includingPath, settings_.extras.includeDirs)) {
      const std::string path = folder + std::string(name);
      const std::string key = MemoryName(path);
      const auto found = std::find_if(files_.begin(), files_.end(), [&](const Named& f) { return f.name == key; });
      if (found == files_.end()) {
        tried.append(tried.empty() ? "" : ", ").append(folder.empty() ? "./" : folder);
        continue;
      }
      answer.path = path;
      for (const auto& [written, noun] :
           {std::pair{&settings_.outputPath, "the output file"}, std::pair{&settings_.extras.mapPath, "the map"}}) {
        if (!written->empty() && MemoryName(*written) == key) {
          answer.problem = IncludeRefused(name, path, std::string(" is ") + noun + " of this run");
          return answer;
        }
      }
      answer.outcome = IncludedSource::Outcome::kRead;
      answer.identity = key;
      answer.bytes = found->file->bytes;
      return answer;
    }
    answer.problem = IncludeNotFound(name, tried);
    return answer;
  }
  std::string IdentityOf(std::string_view path) override { return MemoryName(path); }

 private:
  struct Named {
    std::string name;
    const MemoryFile* file;
  };
  const RunSettings& settings_;
  MemoryFile input_;
  std::vector<Named> files_;
};

void Run(const std::vector<std::string>& args, std::string_view inputBytes, const std::vector<MemoryFile>& files,
         MemoryRun& run) {
  std::ostringstream console;
  std::ostringstream errors;
  const auto finish = [&](int status) {
    run.console = console.str();
    run.errors = errors.str();
    run.status = status;
  };
  // --help and --version, as the programs' frame answers them.
  switch (FindFrameRequest(args)) {
    case FrameRequest::kRun: break;
    case FrameRequest::kHelp: console << VelprepHelp(); return finish(kExitClean);
    case FrameRequest::kVersion: console << VersionLine("velprep"); return finish(kExitClean);
  }
  const CommandLine commandLine = ReadCommandLine(args);
  if (const std::optional<int> answered = AnswerCommandLine(commandLine, console, errors)) return finish(*answered);
  const RunSettings& settings = commandLine.settings;
  const std::string& inputPath = settings.inputPath;
  const RunExtras& extras = settings.extras;
  // In memory a name is a file: the map and the output may not take the input's name.
  for (const std::string* other : {&inputPath, &settings.outputPath}) {
    if (!extras.mapPath.empty() && extras.mapPath == *other) {
      errors << "velprep: " << MapInPlaceOf(extras.mapPath, other == &inputPath ? "the input file" : "the output file")
             << "\n";
      return finish(kExitFailed);
    }
  }
  if (settings.outputPath == inputPath) {
    console << settings.outputPath << ": Could not be created! It is the input file.\n";
    return finish(kExitFailed);
  }

  // The page places every diagnostic and every warning that is on, whatever standard
  // error shows of them.
  StreamRun streamRun(settings, console, /*keepEveryPlace=*/true);
  std::ostringstream output;
  MemorySources sources(files, settings, inputBytes);
  {
    std::istringstream input{std::string(inputBytes)};
    streamRun.Passes(input, output, &sources);  // a string is always read to its end
  }
  run.output = output.str();
  const int status = streamRun.Report(run.output.size(), errors);
  std::ostringstream map;
  WriteSourceMap(BuildSourceMap(streamRun.Document(), inputPath), map);
  run.map = map.str();

  const std::vector<SourceFile>& sourceFiles = streamRun.Document().sources;
  const auto pathOf = [&](std::uint32_t file) {
    return file == 0 || file >= sourceFiles.size() ? inputPath : sourceFiles[file].path;
  };
  // The directive errors, each at its directive's `#`.
  for (const ConsoleReporter::DirectiveError& error : streamRun.DirectiveErrors()) {
    run.places.push_back({pathOf(error.at.file), error.at.line, error.at.column, false, "", error.message});
  }
  for (const ScrambleLoss& loss : streamRun.Losses()) {
    run.places.push_back({pathOf(loss.file), loss.inputLine, 0, false, "", loss.text});
  }
  // The findings in the order of the located lines; the lost bytes go in by their line.
  // Every file's places stand together, the input's first, then those of each file in
  // the order it was read.
  streamRun.Check()->ForEachLocated([&](const WarningCheck::Located& l) {
    if (!l.kind) {
      run.places.push_back({pathOf(l.file), l.inputLine, l.column, false, "", std::string(l.text)});
    } else if (!extras.warningOff[static_cast<std::size_t>(*l.kind)]) {
      run.places.push_back(
          {pathOf(l.file), l.inputLine, l.column, true, std::string(WarningName(*l.kind)), std::string(l.text)});
    }
  });
  const auto fileOrder = [&](const std::string& path) {
    std::size_t order = 0;
    while (order < sourceFiles.size() && pathOf(static_cast<std::uint32_t>(order)) != path) ++order;
    return order;
  };
  std::stable_sort(run.places.begin(), run.places.end(), [&](const RunPlace& a, const RunPlace& b) {
    if (a.file != b.file) return fileOrder(a.file) < fileOrder(b.file);
    if (a.line != b.line) return a.line < b.line;
    if (a.column != b.column) return a.column < b.column;
    return a.warning && !b.warning;
  });
  finish(status);
}

void AppendJsonString(std::string& json, std::string_view text) {
  json += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '"' || c == '\\') {
      json.append(1, '\\').append(1, static_cast<char>(c));
      ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7f) {
      static constexpr char kHex[] = "0123456789abcdef";
      json.append("\\u00").append(1, kHex[c >> 4]).append(1, kHex[c & 15]);
      ++i;
      continue;
    }
    if (c < 0x80) {
      json += static_cast<char>(c);
      ++i;
      continue;
    }
    // A well-formed UTF-8 sequence is kept; any other byte becomes U+FFFD.
    const std::size_t length = c >= 0xf0 && c <= 0xf4 ? 4 : c >= 0xe0 ? 3 : c >= 0xc2 && c < 0xe0 ? 2 : 0;
    bool whole = length > 0 && i + length <= text.size() && c < 0xf5;
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(text[i + k]) & 0xc0) == 0x80;
    if (whole && length >= 3) {
      const auto second = static_cast<unsigned char>(text[i + 1]);
      if ((c == 0xe0 && second < 0xa0) || (c == 0xed && second >= 0xa0) || (c == 0xf0 && second < 0x90) ||
          (c == 0xf4 && second >= 0x90)) {
        whole = false;
      }
    }
    if (whole) {
      json.append(text.substr(i, length));
      i += length;
    } else {
      json.append("\xef\xbf\xbd");
      ++i;
    }
  }
  json += '"';
}

}  // namespace

MemoryRun RunInMemory(const std::vector<std::string>& args, std::string_view input,
                      const std::vector<MemoryFile>& files) {
  MemoryRun run;
  Run(args, input, files, run);
  return run;
}

std::string PlacesJson(const std::vector<RunPlace>& places) {
  std::string json = "[";
  for (const RunPlace& place : places) {
    if (json.size() > 1) json += ',';
    json.append("{\"file\":");
    AppendJsonString(json, place.file);
    json.append(",\"line\":").append(std::to_string(place.line));
    json.append(",\"column\":").append(std::to_string(place.column));
    json.append(",\"warning\":").append(place.warning ? "true" : "false");
    json.append(",\"name\":");
    AppendJsonString(json, place.name);
    json.append(",\"text\":");
    AppendJsonString(json, place.text);
    json += '}';
  }
  return json + "]";
}

}  // namespace velprep
