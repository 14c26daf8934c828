// The server's diagnostics equal the command line's: on every example of the guide and
// every program of the real-world corpus, as it is and in labelled form, with each set of
// options, the same messages in the same order, each placed on the input line its message
// names, and those about labels on the column `velprep --warn` gives them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "features/analysis.h"
#include "conversation.h"

namespace velprep::lsp::testing {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Runs `velprep` on a file and answers its console's lines and its standard error's.
std::pair<std::vector<std::string>, std::vector<std::string>> RunCommandLine(const fs::path& input,
                                                                             const std::vector<std::string>& options) {
  const fs::path work = fs::temp_directory_path() / ("velprep-lsp-equality-" + std::to_string(::getpid()));
  std::string command = std::string(VELPREP_BINARY) + " '" + input.string() + "' '" + work.string() + ".out'";
  for (const std::string& o : options) command += " " + o;
  // Its exit status tells whether errors were reported, which the lines show anyway.
  const int status = std::system((command + " >'" + work.string() + ".console' 2>'" + work.string() + ".errors'").c_str());
  EXPECT_NE(status, -1) << command;
  const auto lines = [](const fs::path& path) {
    std::vector<std::string> all;
    std::ifstream in(path, std::ios::binary);
    for (std::string line; std::getline(in, line);) all.push_back(line);
    fs::remove(path);
    return all;
  };
  fs::remove(work.string() + ".out");
  return {lines(work.string() + ".console"), lines(work.string() + ".errors")};
}

// The diagnostics that `velprep` prints for a file, in order.
std::vector<std::string> CommandLineDiagnostics(const fs::path& input, const std::vector<std::string>& options) {
  std::vector<std::string> diagnostics;
  for (const std::string& line : RunCommandLine(input, options).first) {
    if (line.find("Error**") == 2) diagnostics.push_back(line);
  }
  return diagnostics;
}

// Where `velprep --warn` places the diagnostics about labels (a missing label, a keyword
// without one, a duplicate), as input line and column from 1, in order.
std::vector<std::pair<std::uint64_t, std::size_t>> CommandLinePlaces(const fs::path& input, std::vector<std::string> options) {
  options.push_back("--warn");
  const std::regex located(":([0-9]+):([0-9]+): error: (Label Not Found|No Label|Duplicate Label)");
  std::vector<std::pair<std::uint64_t, std::size_t>> places;
  for (const std::string& line : RunCommandLine(input, options).second) {
    std::smatch m;
    if (std::regex_search(line, m, located)) places.emplace_back(std::stoull(m[1]), std::stoull(m[2]));
  }
  std::sort(places.begin(), places.end());
  return places;
}

// The same places as the server has them.
std::vector<std::pair<std::uint64_t, std::size_t>> ServerPlaces(const std::string& text, const std::vector<std::string>& options) {
  std::vector<std::pair<std::uint64_t, std::size_t>> places;
  for (const AnalysisDiagnostic& d : Analyze(text, ParseRunOptions(Json(options)).run).diagnostics) {
    const bool aboutLabels = d.message.find("Label Not Found") != std::string::npos ||
                             d.message.find("No Label") != std::string::npos ||
                             d.message.find("Duplicate Label") != std::string::npos;
    if (!d.warning && aboutLabels) places.emplace_back(d.at.line, d.at.column + 1);
  }
  std::sort(places.begin(), places.end());
  return places;
}

bool IsUtf8(const std::string& text) {
  try {
    (void)Json(text).dump();
    return true;
  } catch (const Json::exception&) {
    return false;
  }
}

struct ServerDiagnostic {
  std::string message;
  std::uint64_t firstLine, lastLine;  // 1-based input lines the range covers
};

// The diagnostics the server publishes for the text, through the protocol when the text
// is UTF-8 as a client sends it, else from the analysis the server publishes.
std::vector<ServerDiagnostic> ServerDiagnostics(const std::string& text, const std::vector<std::string>& options) {
  std::vector<ServerDiagnostic> found;
  if (IsUtf8(text)) {
    Conversation c;
    c.Initialize(Json::object(), {{"options", options}});
    c.Open(text);
    for (const Json& d : c.Diagnostics()) {
      if (d["severity"] != 1) continue;  // the warnings, which the console shows only with --warn
      found.push_back({d["message"], d["range"]["start"]["line"].get<std::uint64_t>() + 1,
                       d["range"]["end"]["line"].get<std::uint64_t>() + 1});
    }
    return found;
  }
  for (const AnalysisDiagnostic& d : Analyze(text, ParseRunOptions(Json(options)).run).diagnostics) {
    if (d.warning) continue;
    found.push_back({d.message, d.at.line, std::max(d.at.line, d.throughLine)});
  }
  return found;
}

bool IsProgram(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& ch : extension) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return extension == ".bas";
}

// The examples, the corpus programs, and the corpus programs put into labelled form
// (those velprep-import takes), which are full of label references.
std::vector<fs::path> Programs(const fs::path& labelled) {
  std::vector<fs::path> programs;
  for (const fs::path& folder : {fs::path(VELPREP_SOURCE_DIR) / "examples", fs::path(VELPREP_LSP_CORPUS_DIR)}) {
    if (!fs::is_directory(folder)) continue;
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.is_regular_file() && IsProgram(entry.path())) programs.push_back(entry.path());
    }
  }
  std::sort(programs.begin(), programs.end());
#ifdef VELPREP_LABELLER
  fs::create_directories(labelled);
  const std::size_t given = programs.size();
  for (std::size_t i = 0; i < given; ++i) {
    if (programs[i].parent_path() != fs::path(VELPREP_LSP_CORPUS_DIR)) continue;
    const fs::path converted = labelled / programs[i].filename();
    const std::string command = std::string(VELPREP_LABELLER) + " '" + programs[i].string() + "' '" +
                                converted.string() + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) programs.push_back(converted);
  }
#else
  (void)labelled;
#endif
  return programs;
}

TEST(CommandLineEquality, SameMessagesOnTheSameLines) {
  const fs::path labelled = fs::temp_directory_path() / ("velprep-lsp-labelled-" + std::to_string(::getpid()));
  const std::vector<fs::path> programs = Programs(labelled);
  ASSERT_FALSE(programs.empty());
  const std::vector<std::vector<std::string>> optionSets = {{}, {"-R", "-W"}, {"-N29000", "-I7"}};
  const std::regex lineNumber("# ([0-9]+)$");
  std::size_t withDiagnostics = 0;
  for (const fs::path& program : programs) {
    const std::string text = ReadFile(program);
    // Lines are compared as the client counts them, which is velprep's count unless a
    // carriage return stands alone.
    if (std::regex_search(text, std::regex("\r[^\n]"))) continue;
    for (const auto& options : optionSets) {
      const std::vector<std::string> expected = CommandLineDiagnostics(program, options);
      const std::vector<ServerDiagnostic> got = ServerDiagnostics(text, options);
      std::vector<std::string> messages;
      for (const ServerDiagnostic& d : got) messages.push_back(d.message);
      // The console shows the reading diagnostics before the writing ones; the server
      // keeps that order.
      EXPECT_EQ(messages, expected) << program;
      for (const ServerDiagnostic& d : got) {
        std::smatch m;
        if (!std::regex_search(d.message, m, lineNumber)) continue;  // the output size names no line
        const std::uint64_t line = std::stoull(m[1]);
        EXPECT_TRUE(d.firstLine <= line && line <= d.lastLine)
            << program << ": " << d.message << " placed on lines " << d.firstLine << " to " << d.lastLine;
      }
      // Each on the column where the command line places it too.
      EXPECT_EQ(ServerPlaces(text, options), CommandLinePlaces(program, options)) << program;
      withDiagnostics += !expected.empty();
    }
  }
  fs::remove_all(labelled);
  // The comparison means something only when the programs raise diagnostics.
  EXPECT_GT(withDiagnostics, 0u);
}

}  // namespace
}  // namespace velprep::lsp::testing
