// The shipped example programs and the examples of the user guide: the real binary runs
// on each of them and must write the committed output byte for byte, print the expected
// console and end with the expected exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "checks/warnings.h"
#include "support/test_support.h"

namespace velprep::testing {
namespace {

const std::string kSourceDir = VELPREP_SOURCE_DIR;
const std::string kExamplesDir = kSourceDir + "/examples";

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

bool IsDiagnosticLine(const std::string& line) {
  return line.rfind("**Error**", 0) == 0 || line.rfind("?*Error**", 0) == 0;
}

// ---------------------------------------------------------------------------------------
// examples/*.bas with their committed .out (and .console where the run reports errors).

struct Example {
  std::string name;               // examples/<name>.bas, .out, .console
  std::vector<std::string> args;  // options behind the two file names
  int exitStatus;
};

const Example kExamples[] = {
    // Clean programs: the console is the three progress and total lines.
    {"hello", {}, 0},
    {"menu", {}, 0},
    {"game", {}, 0},
    {"numbered", {}, 0},
    // One of each diagnostic: reported, written behind the statements, status 1.
    {"diagnostics", {}, 1},
};

TEST(Examples, TableListsEveryShippedProgram) {
  std::vector<std::string> shipped;
  for (const auto& entry : std::filesystem::directory_iterator(kExamplesDir)) {
    if (entry.path().extension() == ".bas") shipped.push_back(entry.path().stem().string());
  }
  std::sort(shipped.begin(), shipped.end());
  std::vector<std::string> listed;
  for (const Example& e : kExamples) listed.push_back(e.name);
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, shipped) << "every examples/*.bas needs an entry in kExamples, and back";
}

TEST(Examples, OutputConsoleAndStatusMatchTheCommittedFiles) {
  for (const Example& e : kExamples) {
    const std::string base = kExamplesDir + "/" + e.name;
    ASSERT_TRUE(Exists(base + ".out")) << e.name << ": no committed output";
    TempDir dir;
    std::vector<std::string> args{base + ".bas", dir.File("out.bas")};
    args.insert(args.end(), e.args.begin(), e.args.end());
    const BinaryRun run = RunVelprepBinary(args, dir.path());
    EXPECT_EQ(e.exitStatus, run.exitStatus) << e.name;
    EXPECT_EQ(ReadFileBytes(base + ".out"), ReadFileBytes(dir.File("out.bas"))) << e.name;
    const std::string wantConsole = Exists(base + ".console") ? ReadFileBytes(base + ".console") : kCleanConsole;
    EXPECT_EQ(wantConsole, run.console) << e.name;
    EXPECT_EQ("", run.errors) << e.name;
  }
}

// The committed outputs follow the output form: statement lines end with CR LF and start
// with a number, diagnostic lines end with a line feed alone and start with an error mark,
// and a statement line over 160 characters carries the line-length diagnostic.
// The program of many files in examples/spacegame builds with its Makefile, to the
// committed output; make builds it again when an included file changes, and only then.
TEST(Examples, TheProgramOfManyFilesBuildsWithMake) {
  if (!std::filesystem::exists("/usr/bin/make") && !std::filesystem::exists("/bin/make")) {
    GTEST_SKIP() << "make is not installed";
  }
  TempDir dir;
  const std::string example = kExamplesDir + "/spacegame";
  for (const char* name : {"Makefile", "game.bas", "lib/screen.bas", "lib/sound.bas"}) {
    std::filesystem::create_directories(std::filesystem::path(dir.File(name)).parent_path());
    std::filesystem::copy_file(example + "/" + name, dir.File(name));
  }
  const std::string make = std::string("make VELPREP=") + VELPREP_BINARY;
  BinaryRun run = RunBinary("/bin/sh", {"-c", make + " 2>&1"}, dir.path());
  ASSERT_EQ(0, run.exitStatus) << run.console;
  EXPECT_EQ(ReadFileBytes(example + "/expected.out"), ReadFileBytes(dir.File("game.out")));
  EXPECT_EQ("game.out: game.bas lib/screen.bas lib/sound.bas\n", ReadFileBytes(dir.File("game.d")));
  // Nothing changed: nothing to do.
  run = RunBinary("/bin/sh", {"-c", make + " -q game.out"}, dir.path());
  EXPECT_EQ(0, run.exitStatus) << "game.out should be up to date";
  // An included file changes, a second after the output was written: it is built again.
  const auto written = std::filesystem::last_write_time(dir.File("game.out"));
  WriteFileBytes(dir.File("lib/sound.bas"), "CHIME:  PRINT CHR$(7); CHR$(7);\n        RETURN\n");
  std::filesystem::last_write_time(dir.File("lib/sound.bas"), written + std::chrono::seconds(1));
  run = RunBinary("/bin/sh", {"-c", make + " -q game.out"}, dir.path());
  EXPECT_EQ(1, run.exitStatus) << "a changed included file must make game.out out of date";
  run = RunBinary("/bin/sh", {"-c", make + " 2>&1"}, dir.path());
  ASSERT_EQ(0, run.exitStatus) << run.console;
  EXPECT_NE(std::string::npos, ReadFileBytes(dir.File("game.out")).find("PRINT CHR$(7); CHR$(7);"));
}

TEST(Examples, CommittedOutputsHaveTheOutputLineForm) {
  for (const Example& e : kExamples) {
    const std::string bytes = ReadFileBytes(kExamplesDir + "/" + e.name + ".out");
    ASSERT_FALSE(bytes.empty()) << e.name;
    ASSERT_EQ('\n', bytes.back()) << e.name;
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < bytes.size();) {
      const std::size_t end = bytes.find('\n', start);
      lines.push_back(bytes.substr(start, end - start));
      start = end + 1;
    }
    for (std::size_t i = 0; i < lines.size(); ++i) {
      const std::string& line = lines[i];
      if (IsDiagnosticLine(line)) {
        EXPECT_EQ(std::string::npos, line.find('\r')) << e.name << ": " << line;
        continue;
      }
      ASSERT_FALSE(line.empty()) << e.name;
      EXPECT_EQ('\r', line.back()) << e.name << ": " << line;
      const std::size_t blank = line.find(' ');
      ASSERT_NE(std::string::npos, blank) << e.name << ": " << line;
      const std::string number = line.substr(0, blank);
      EXPECT_TRUE(!number.empty() &&
                  std::all_of(number.begin(), number.end(), [](char c) { return (c >= '0' && c <= '9') || c == '-'; }))
          << e.name << ": " << line;
      if (line.size() - 1 > 160) {
        bool flagged = false;
        for (std::size_t j = i + 1; j < lines.size() && IsDiagnosticLine(lines[j]); ++j) {
          flagged = flagged || lines[j].find("Maximum Char. Per Line(160)") != std::string::npos;
        }
        EXPECT_TRUE(flagged) << e.name << ": long line without its diagnostic: " << line;
      }
    }
  }
}

// Scrambled, each example comes back unchanged through the host-side reader, and the
// file has the size that its text length gives: 1024 bytes up to 300 text bytes, 1025 up
// to 1015, and the text plus the 8 key bytes from 1016 on.
TEST(Examples, ScrambledOutputUnscramblesToThePlainOutput) {
  for (const Example& e : kExamples) {
    const std::string base = kExamplesDir + "/" + e.name;
    const std::string plain = ReadFileBytes(base + ".out");
    TempDir dir;
    std::vector<std::string> args{base + ".bas", dir.File("out.e")};
    args.insert(args.end(), e.args.begin(), e.args.end());
    args.push_back("-E");
    const BinaryRun run = RunVelprepBinary(args, dir.path());
    EXPECT_EQ(e.exitStatus, run.exitStatus) << e.name;
    const std::string scrambled = ReadFileBytes(dir.File("out.e"));
    const std::size_t t = plain.size();
    const std::size_t wantSize = t <= 300 ? 1024 : (t <= 1015 ? 1025 : t + 8);
    EXPECT_EQ(wantSize, scrambled.size()) << e.name << " with " << t << " text bytes";
    ASSERT_GE(scrambled.size(), 308u) << e.name;
    EXPECT_EQ(std::string::npos, scrambled.substr(300, 8).find('\xFF')) << e.name << ": key byte 255";

    const BinaryRun back = RunBinary(VELPREP_UNSCRAMBLE_BINARY, {dir.File("out.e"), dir.File("back.bas")}, dir.path());
    EXPECT_EQ(0, back.exitStatus) << e.name;
    EXPECT_EQ(plain, ReadFileBytes(dir.File("back.bas"))) << e.name;
  }
}

// ---------------------------------------------------------------------------------------
// The guide's examples. In the guide each input is a fenced block marked `basic` (with the
// run's options after the word, if any, and the command in the paragraph above it); the
// next fenced block, marked `output`, shows the
// output file, and a `console` block after it, if present, the console. The output block
// lists the lines without their line ends: statement lines end with CR LF in the file,
// diagnostic lines with a line feed alone. A `stderr` block may follow last.

struct DocExample {
  std::string where;  // file and line of the input block
  std::vector<std::string> args;
  std::string lead;  // the paragraph right above the input block, where readers see the options
  std::string input;
  std::string output;
  bool hasConsole = false;
  std::string console;
  // A `stderr` block after those, where shown: standard error exactly. An example that
  // shows none writes nothing there.
  bool hasErrors = false;
  std::string errors;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  std::string w;
  while (in >> w) words.push_back(w);
  return words;
}

// The text of the paragraph that ends right above line `fenceLine` (1-based) of the page,
// blank lines between them passed over; empty when a fence or the top of the page comes
// first.
std::string ParagraphAbove(const std::vector<std::string>& lines, std::size_t fenceLine) {
  std::size_t at = fenceLine - 1;  // index of the fence line; the paragraph lies before it
  while (at > 0 && lines[at - 1].empty()) --at;
  std::string text;
  while (at > 0 && !lines[at - 1].empty() && lines[at - 1].rfind("```", 0) != 0) {
    text = lines[at - 1] + " " + text;
    --at;
  }
  return text;
}

// Collects the examples of one guide file; a `basic` block without an `output` block
// right after it is reported as a failure, so no shown input goes unchecked.
std::vector<DocExample> ReadDocExamples(const std::string& relativePath) {
  const std::string page = ReadFileBytes(kSourceDir + "/" + relativePath);
  const std::vector<Fence> fences = ReadFences(page);
  std::vector<std::string> lines;
  std::istringstream pageLines(page);
  for (std::string line; std::getline(pageLines, line);) lines.push_back(line);
  std::vector<DocExample> examples;
  for (std::size_t i = 0; i < fences.size(); ++i) {
    const std::vector<std::string> info = Words(fences[i].info);
    if (info.empty() || info[0] != "basic") continue;
    DocExample example;
    example.where = relativePath + ":" + std::to_string(fences[i].line);
    example.args.assign(info.begin() + 1, info.end());
    example.lead = ParagraphAbove(lines, fences[i].line);
    for (const std::string& line : fences[i].body) example.input += line + "\n";
    const bool hasOutput = i + 1 < fences.size() && Words(fences[i + 1].info) == std::vector<std::string>{"output"};
    EXPECT_TRUE(hasOutput) << example.where << ": a basic block needs an output block after it";
    if (!hasOutput) continue;
    for (const std::string& line : fences[i + 1].body)
      example.output += line + (IsDiagnosticLine(line) ? "\n" : "\r\n");
    std::size_t next = i + 2;
    if (next < fences.size() && Words(fences[next].info) == std::vector<std::string>{"console"}) {
      example.hasConsole = true;
      for (const std::string& line : fences[next].body) example.console += line + "\n";
      ++next;
    }
    if (next < fences.size() && Words(fences[next].info) == std::vector<std::string>{"stderr"}) {
      example.hasErrors = true;
      for (const std::string& line : fences[next].body) example.errors += line + "\n";
    }
    examples.push_back(example);
  }
  return examples;
}

// The pages that teach by example must show some; every other page of the guide is read
// as well, so an example added to any of them is checked too.
const char* const kGuideFiles[] = {"README.md", "docs/language.md", "docs/diagnostics.md"};

std::vector<std::string> GuidePages() {
  std::vector<std::string> pages{"README.md", "HACKING.md"};
  std::vector<std::string> docs;
  for (const auto& entry : std::filesystem::directory_iterator(kSourceDir + "/docs")) {
    if (entry.path().extension() == ".md") docs.push_back("docs/" + entry.path().filename().string());
  }
  std::sort(docs.begin(), docs.end());
  pages.insert(pages.end(), docs.begin(), docs.end());
  return pages;
}

// Each warning's row names its section of docs/warnings.md, which exists.
TEST(GuideExamples, EveryWarningHasItsSection) {
  const std::string page = ReadFileBytes(kSourceDir + "/docs/warnings.md");
  for (const WarningRow& row : kWarningRows) {
    EXPECT_NE(std::string::npos, page.find("\n## " + std::string(row.anchor) + "\n")) << row.name;
  }
}

TEST(GuideExamples, TeachingPagesShowExamples) {
  const std::vector<std::string> pages = GuidePages();
  for (const char* file : kGuideFiles) {
    EXPECT_NE(pages.end(), std::find(pages.begin(), pages.end(), file)) << file << " is not read";
    EXPECT_FALSE(ReadDocExamples(file).empty()) << file << ": no examples found";
  }
}

TEST(GuideExamples, EveryShownOutputIsWhatTheBinaryWrites) {
  for (const std::string& file : GuidePages()) {
    if (!Exists(kSourceDir + "/" + file)) continue;
    const std::vector<DocExample> examples = ReadDocExamples(file);
    for (const DocExample& e : examples) {
      TempDir dir;
      WriteFileBytes(dir.File("in.bas"), e.input);
      std::vector<std::string> args{"in.bas", "out.bas"};
      args.insert(args.end(), e.args.begin(), e.args.end());
      const BinaryRun run = RunVelprepBinary(args, dir.path());
      EXPECT_EQ(e.output, ReadFileBytes(dir.File("out.bas"))) << e.where;
      if (e.hasConsole) {
        EXPECT_EQ(e.console, run.console) << e.where;
      }
      // Standard error too: an example that shows none writes nothing there.
      EXPECT_EQ(e.errors, run.errors) << e.where;
      // An example that shows no diagnostic in its output or console runs clean.
      const bool showsError = e.output.find("Error**") != std::string::npos ||
                              (e.hasConsole && e.console.find("Error**") != std::string::npos);
      if (!showsError) {
        EXPECT_EQ(kCleanConsole, run.console) << e.where;
        EXPECT_EQ(0, run.exitStatus) << e.where;
      } else {
        EXPECT_EQ(1, run.exitStatus) << e.where;
      }
    }
  }
}

// The run's options stand after the word `basic` of the fence, which a rendered page does
// not show; the paragraph above the program shows the whole command instead, in code:
// `velprep in.bas out.bas -N1000 -I5`.
TEST(GuideExamples, EveryExampleWithOptionsShowsItsCommand) {
  for (const std::string& file : GuidePages()) {
    if (!Exists(kSourceDir + "/" + file)) continue;
    for (const DocExample& e : ReadDocExamples(file)) {
      if (e.args.empty()) continue;
      std::string command = "`velprep in.bas out.bas";
      for (const std::string& arg : e.args) command += " " + arg;
      command += "`";
      EXPECT_NE(std::string::npos, e.lead.find(command))
          << e.where << ": the paragraph above the program must show " << command << "; it reads: " << e.lead;
    }
  }
}

// ---------------------------------------------------------------------------------------
// Command lines shown in the guide. A fenced block marked `session` holds commands, each
// on a line that starts with "$ ", followed by what the command prints on standard
// output (and on standard error too, one after the other, for a command that ends with
// "2>&1"). The commands of one block run one after the other in one folder that holds
// the programs of examples/, so they can name hello.bas, and every file shown earlier on
// the page in a block marked `input NAME`; a command is velprep, velprep-unscramble,
// velprep-import or velprep-where with its arguments, separated by blanks. A block marked `file NAME`
// after a session shows what NAME holds once its commands ran (its lines, whatever their
// line ends, and the last one's line end left out).

struct SessionCommand {
  std::string where;  // file and line of the command
  std::string program;
  std::vector<std::string> args;
  std::string console;
  bool withErrors = false;  // "2>&1": standard error is shown behind standard output
};

struct ShownFile {
  std::string where;
  std::string name;
  std::string text;  // the lines joined by line feeds
};

struct Session {
  std::vector<SessionCommand> commands;
  std::vector<ShownFile> inputs;  // written into the folder before the commands
  std::vector<ShownFile> files;   // what the folder holds after them
};

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t k = 0; k < lines.size(); ++k) text += (k == 0 ? "" : "\n") + lines[k];
  return text;
}

std::vector<Session> ReadSessions(const std::string& relativePath) {
  std::vector<Session> sessions;
  std::vector<ShownFile> inputs;
  for (const Fence& fence : ReadFences(ReadFileBytes(kSourceDir + "/" + relativePath))) {
    const std::vector<std::string> info = Words(fence.info);
    const std::string where = relativePath + ":" + std::to_string(fence.line);
    if (info.size() == 2 && info[0] == "input") {
      inputs.push_back({where, info[1], Joined(fence.body) + "\n"});
      continue;
    }
    if (info.size() == 2 && info[0] == "file") {
      if (sessions.empty()) {
        ADD_FAILURE() << where << ": a file block needs a session before it";
      } else {
        sessions.back().files.push_back({where, info[1], Joined(fence.body)});
      }
      continue;
    }
    if (info != std::vector<std::string>{"session"}) continue;
    std::vector<SessionCommand> commands;
    for (std::size_t i = 0; i < fence.body.size(); ++i) {
      const std::string& line = fence.body[i];
      const std::string where = relativePath + ":" + std::to_string(fence.line + 1 + i);
      if (line.rfind("$ ", 0) == 0) {
        std::vector<std::string> words = Words(line.substr(2));
        const bool withErrors = !words.empty() && words.back() == "2>&1";
        if (withErrors) words.pop_back();
        SessionCommand command{where, words.empty() ? "" : words[0], {}, "", withErrors};
        if (!words.empty()) command.args.assign(words.begin() + 1, words.end());
        commands.push_back(command);
      } else if (commands.empty()) {
        ADD_FAILURE() << where << ": a session block must start with a command line ($ ...)";
      } else {
        commands.back().console += line + "\n";
      }
    }
    EXPECT_FALSE(commands.empty()) << relativePath << ":" << fence.line << ": a session block without commands";
    sessions.push_back({commands, inputs, {}});
  }
  return sessions;
}

TEST(GuideExamples, EveryShownCommandPrintsWhatTheGuideShows) {
  std::size_t commands = 0;
  for (const std::string& file : GuidePages()) {
    if (!Exists(kSourceDir + "/" + file)) continue;
    for (const Session& session : ReadSessions(file)) {
      TempDir dir;
      for (const auto& entry : std::filesystem::directory_iterator(kExamplesDir)) {
        if (entry.path().extension() == ".bas") {
          std::filesystem::copy_file(entry.path(), dir.File(entry.path().filename().string()));
        }
      }
      for (const ShownFile& input : session.inputs) WriteFileBytes(dir.File(input.name), input.text);
      for (const SessionCommand& command : session.commands) {
        ++commands;
        BinaryRun run;
        if (command.program == "velprep") {
          run = RunVelprepBinary(command.args, dir.path());
        } else if (command.program == "velprep-unscramble") {
          run = RunBinary(VELPREP_UNSCRAMBLE_BINARY, command.args, dir.path());
        } else if (command.program == "velprep-import") {
          run = RunBinary(VELPREP_IMPORT_BINARY, command.args, dir.path());
        } else if (command.program == "velprep-where") {
          run = RunBinary(VELPREP_WHERE_BINARY, command.args, dir.path());
        } else {
          ADD_FAILURE() << command.where
                        << ": only velprep, velprep-unscramble, velprep-import and velprep-where can be shown, not '"
                        << command.program << "'";
          continue;
        }
        EXPECT_EQ(command.console, command.withErrors ? run.console + run.errors : run.console) << command.where;
      }
      for (const ShownFile& shown : session.files) {
        std::string text = ReadFileBytes(dir.File(shown.name));
        std::string lines;
        for (std::size_t k = 0; k < text.size(); ++k) {
          if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n') continue;  // a CR LF line end
          lines.push_back(text[k]);
        }
        if (!lines.empty() && lines.back() == '\n') lines.pop_back();
        EXPECT_EQ(shown.text, lines) << shown.where << ": " << shown.name;
      }
    }
  }
  // The README and the diagnostics page show the refusals of the file names this way.
  EXPECT_LE(3u, commands) << "the guide's session blocks were not found";
}

// The example of the manual page: in its EXAMPLES section the first block between .nf
// and .fi is the input file and the second the output file it gives, with the defaults.
std::vector<std::string> ManualPageExampleBlocks(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> blocks;
  bool inExamples = false;
  bool inBlock = false;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(".SH", 0) == 0) {
      inExamples = line == ".SH EXAMPLES";
    } else if (inExamples && line == ".nf") {
      inBlock = true;
      blocks.emplace_back();
    } else if (line == ".fi") {
      inBlock = false;
    } else if (inExamples && inBlock) {
      // Undo the two roff escapes a program text needs: \- for a minus, \e for a backslash.
      std::string text;
      for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == '-' || line[i + 1] == 'e')) {
          text.push_back(line[i + 1] == '-' ? '-' : '\\');
          ++i;
        } else {
          text.push_back(line[i]);
        }
      }
      blocks.back() += text + "\n";
    }
  }
  return blocks;
}

TEST(GuideExamples, ManualPageExampleIsWhatTheBinaryWrites) {
  const std::vector<std::string> blocks = ManualPageExampleBlocks(kSourceDir + "/man/velprep.1");
  ASSERT_GE(blocks.size(), 2u) << "man/velprep.1: no input and output block in EXAMPLES";
  EXPECT_EQ(std::string::npos, blocks[0].find('\\')) << "an escape this test does not undo:\n" << blocks[0];
  std::string want;
  for (std::size_t start = 0; start < blocks[1].size();) {
    const std::size_t end = blocks[1].find('\n', start);
    want += blocks[1].substr(start, end - start) + "\r\n";
    start = end + 1;
  }
  TempDir dir;
  WriteFileBytes(dir.File("hello.bas"), blocks[0]);
  const BinaryRun run = RunVelprepBinary({"hello.bas", "hello.out"}, dir.path());
  EXPECT_EQ(0, run.exitStatus);
  EXPECT_EQ(kCleanConsole, run.console);
  EXPECT_EQ(want, ReadFileBytes(dir.File("hello.out")));
}

}  // namespace
}  // namespace velprep::testing
