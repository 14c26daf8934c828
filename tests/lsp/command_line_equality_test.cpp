// The server's diagnostics equal the command line's: on every example of the guide and
// every program of the real-world corpus, as it is and in labelled form, with each set of
// options, the same messages in the same order, each placed on the input line its message
// names, and those about labels on the column `velprep --warn` gives them. On random
// programs, every diagnostic and warning of the server starts where `velprep --warn`
// places it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>

#include "conversation.h"
#include "features/analysis.h"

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
  const int status =
      std::system((command + " >'" + work.string() + ".console' 2>'" + work.string() + ".errors'").c_str());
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
std::vector<std::pair<std::uint64_t, std::size_t>> CommandLinePlaces(const fs::path& input,
                                                                     std::vector<std::string> options) {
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
std::vector<std::pair<std::uint64_t, std::size_t>> ServerPlaces(const std::string& text,
                                                                const std::vector<std::string>& options) {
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
    const std::string command =
        std::string(VELPREP_LABELLER) + " '" + programs[i].string() + "' '" + converted.string() + "' >/dev/null 2>&1";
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

// A random program of the shapes whose places are easy to get wrong: blanks and tabs in
// front of a statement, labels, keywords glued into words, markers before letters of two,
// three and four bytes, keywords in strings and remarks, lines over 160 characters, runs
// of white space, lower case, duplicate labels, CR LF line ends.
class ProgramMaker {
 public:
  explicit ProgramMaker(std::uint32_t seed) : random_(seed) {}

  std::string Program() {
    static const char* const kIndents[] = {"", "", "", " ", "        ", "\t", "  \t "};
    static const char* const kLabels[] = {"A", "B", "LOOP", "A", "Z\xC3\xA9"};
    static const char* const kAfterLabel[] = {":", ": ", ":\t"};
    static const char* const kBetween[] = {" : ", ":", " ", "  ", "   "};
    const std::string end = Pick(2) == 0 ? "\n" : "\r\n";
    std::string text;
    const std::size_t lines = 1 + Pick(12);
    for (std::size_t i = 0; i < lines; ++i) {
      if (i > 0) text += end;
      text += kIndents[Pick(std::size(kIndents))];
      if (Pick(10) < 4) {
        text += kLabels[Pick(std::size(kLabels))];
        if (Pick(10) == 0) continue;  // a label alone on its line
        text += kAfterLabel[Pick(std::size(kAfterLabel))];
      }
      const std::size_t pieces = 1 + Pick(3);
      for (std::size_t k = 0; k < pieces; ++k) {
        if (k > 0) text += kBetween[Pick(std::size(kBetween))];
        text += Piece();
      }
      if (Pick(10) == 0) text += std::string(1 + Pick(2), ' ');
    }
    if (Pick(5) != 0) text += end;
    return text;
  }

 private:
  std::size_t Pick(std::size_t n) { return random_() % n; }
  template <std::size_t N>
  const char* Any(const char* const (&from)[N]) {
    return from[Pick(N)];
  }

  std::string Piece() {
    static const char* const kTargets[] = {"A", "B", "LOOP", "NOPE", "\xC3\xA9", "B\xC3\xA9", ""};
    static const char* const kInStrings[] = {"GOTO A", "XXA", "hi", "XX\xC3\xA9"};
    static const char* const kKeywords[] = {"GOTO", "GOSUB", "XX"};
    static const char* const kLetters[] = {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"};
    static const char* const kOddText[] = {"\xC3\xA9", "\xE2\x82\xAC", "\t", "  "};
    const std::string target = Any(kTargets);
    switch (Pick(14)) {
      case 0: return "GOTO " + target;
      case 1: return "GOSUB " + target;
      case 2: return "XX" + target;
      case 3: return std::string("PRINT \"") + Any(kInStrings) + "\"";
      case 4: return "REM GOTO " + target;
      case 5: return std::string("X") + Any(kKeywords) + target;
      case 6: return "ON K GOTO " + target + "," + target;
      case 7: return std::string("IF K THEN ") + (Pick(3) == 0 ? "XX" : "") + target;
      case 8: return "PRINT " + std::string(100 + Pick(80), 'Q');
      case 9: return "GO TO " + target;
      case 10: return std::string("XX") + Any(kLetters);
      case 11: return std::string("PRINT ") + Any(kOddText) + "X";
      case 12: {
        std::string lower = "goto " + target;
        for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return lower;
      }
      default: return "PRINT K";
    }
  }

  std::mt19937 random_;
};

// A diagnostic or warning where it starts: input line and byte column from 1, and what
// it is (a warning's name, or the first two words of an error's text).
struct Place {
  std::uint64_t line;
  std::size_t column;
  std::string what;
  bool operator<(const Place& o) const { return std::tie(line, column, what) < std::tie(o.line, o.column, o.what); }
  bool operator==(const Place& o) const = default;
};

std::ostream& operator<<(std::ostream& out, const Place& p) {
  return out << p.line << ":" << p.column << " " << p.what;
}

// The first two words of an error's text, behind its "**Error**" head if it has one:
// "Label Not" for both "**Error**  Label Not Found!  Input File Line # 2" and "Label Not
// Found: NOPE".
std::string ErrorKind(std::string_view text) {
  if (const std::size_t head = text.find("Error**"); head != std::string_view::npos) text.remove_prefix(head + 7);
  std::istringstream words{std::string(text)};
  std::string first, second;
  words >> first >> second;
  while (!second.empty() && (second.back() == '!' || second.back() == ':')) second.pop_back();
  return "error " + first + " " + second;
}

// Where `velprep --warn` places everything it reports on the program in `input`.
std::vector<Place> CommandLineEveryPlace(const fs::path& input, std::vector<std::string> options) {
  options.push_back("--warn");
  const std::regex located(":([0-9]+):([0-9]+): (error|warning): (.*)$");
  const std::regex warningName(" \\[-W([a-z-]+)\\]$");
  std::vector<Place> places;
  for (const std::string& line : RunCommandLine(input, options).second) {
    if (line.rfind(input.string() + ": error: ", 0) == 0) {
      // The output size names no line; the server shows it on the first.
      places.push_back({1, 1, ErrorKind(line.substr(input.string().size() + 9))});
      continue;
    }
    std::smatch m;
    if (line.rfind(input.string(), 0) != 0 || !std::regex_search(line, m, located)) continue;
    std::smatch name;
    const std::string text = m[4];
    const std::string what =
        m[3] == "warning" && std::regex_search(text, name, warningName) ? "warning " + name[1].str() : ErrorKind(text);
    places.push_back({std::stoull(m[1]), std::stoull(m[2]), what});
  }
  std::sort(places.begin(), places.end());
  return places;
}

// The byte column from 1 of a position in a line of `text`, counted in UTF-8 or UTF-16
// units.
std::size_t ByteColumn(const std::string& text, std::uint64_t line, std::size_t character, bool utf8) {
  std::size_t begin = 0;
  for (std::uint64_t l = 0; l < line && begin != std::string::npos; ++l) {
    begin = text.find('\n', begin);
    if (begin != std::string::npos) ++begin;
  }
  if (begin == std::string::npos) return 0;
  if (utf8) return character + 1;
  std::size_t at = begin, units = 0;
  while (units < character && at < text.size() && text[at] != '\n') {
    const unsigned char lead = static_cast<unsigned char>(text[at]);
    const std::size_t bytes = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    units += bytes == 4 ? 2 : 1;
    at += bytes;
  }
  return at - begin + 1;
}

// Where the server starts everything it publishes for `text`, with positions in UTF-8
// or in UTF-16 units, turned back into byte columns.
std::vector<Place> ServerEveryPlace(const std::string& text, const std::vector<std::string>& options, bool utf8) {
  Conversation c;
  Json capabilities = Json::object();
  if (utf8) capabilities = {{"general", {{"positionEncodings", {"utf-8"}}}}};
  c.Initialize(capabilities, {{"options", options}});
  c.Open(text);
  std::vector<Place> places;
  for (const Json& d : c.Diagnostics()) {
    const Json& start = d["range"]["start"];
    const std::uint64_t line = start["line"];
    const std::string what =
        d["severity"] == 1 ? ErrorKind(d["message"].get<std::string>()) : "warning " + d.value("code", std::string());
    places.push_back({line + 1, ByteColumn(text, line, start["character"], utf8), what});
  }
  std::sort(places.begin(), places.end());
  return places;
}

TEST(CommandLineEquality, EveryPlaceOnRandomPrograms) {
  const std::vector<std::vector<std::string>> optionSets = {
      {}, {"-R"}, {"-W"}, {"-R", "-W"}, {"--all-targets"}, {"-N29960", "-I10"}, {"-N100", "-I3000"}};
  const fs::path input = fs::temp_directory_path() / ("velprep-lsp-random-" + std::to_string(::getpid()) + ".bas");
  ProgramMaker maker(20261231);
  std::size_t placed = 0;
  for (int i = 0; i < 300; ++i) {
    const std::string text = maker.Program();
    const std::vector<std::string>& options = optionSets[static_cast<std::size_t>(i) % optionSets.size()];
    {
      std::ofstream out(input, std::ios::binary);
      out << text;
    }
    const std::vector<Place> expected = CommandLineEveryPlace(input, options);
    const bool utf8 = i % 2 == 0;
    EXPECT_EQ(ServerEveryPlace(text, options, utf8), expected)
        << "program " << i << (utf8 ? " (UTF-8 positions)" : " (UTF-16 positions)") << ", options "
        << ::testing::PrintToString(options) << ":\n"
        << text;
    placed += expected.size();
  }
  fs::remove(input);
  // The comparison means something only when the programs raise enough to place.
  EXPECT_GT(placed, 300u);
}

// The server's input lines are velprep's: a line feed ends one, carriage returns are
// dropped from it. Line feeds and a carriage return at every place of texts around the
// sixteen bytes that the line search takes at a time.
TEST(InputPlaces, LinesAreSplitAtEveryLineFeedWhereverItStands) {
  for (std::size_t size = 1; size <= 50; ++size) {
    for (std::size_t lf = 0; lf < size; ++lf) {
      for (std::size_t cr = 0; cr <= size; cr += 3) {
        std::string text(size, 'a');
        text[lf] = '\n';
        if (lf + 17 < size) text[lf + 17] = '\n';
        if (cr < size && text[cr] != '\n') text[cr] = '\r';
        std::vector<std::string> expected(1);
        for (const char c : text) {
          if (c == '\n') {
            expected.emplace_back();
          } else if (c != '\r') {
            expected.back() += c;
          }
        }
        const InputPlaces places(text);
        ASSERT_EQ(places.LineCount(), expected.size()) << ::testing::PrintToString(text);
        for (std::size_t line = 1; line <= expected.size(); ++line) {
          EXPECT_EQ(places.LineAsRead(text, line), expected[line - 1]) << ::testing::PrintToString(text) << " " << line;
        }
      }
    }
  }
}

}  // namespace
}  // namespace velprep::lsp::testing
