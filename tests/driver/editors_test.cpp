// The editor set-ups of docs/editors.md, read from the page itself and run against the
// console of the real binary: the Visual Studio Code task (its shell command and its
// problem-matcher pattern) and the Vim makeprg and errorformat. Every message that ends in
// "Input File Line # N" must become a problem on line N with the message text, and no
// other console line may become one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velprep::testing {
namespace {

const std::string kSourceDir = VELPREP_SOURCE_DIR;

struct Problem {
  std::string file;
  unsigned long line = 0;
  std::string message;
  unsigned long column = 0;  // the warning form only
  char type = 0;             // the warning form only: 'w' or 'e'
  bool operator==(const Problem& o) const {
    return file == o.file && line == o.line && message == o.message && column == o.column && type == o.type;
  }
};

std::ostream& operator<<(std::ostream& out, const Problem& p) {
  out << p.file << ":" << p.line << ":";
  if (p.column != 0) out << p.column << ":";
  if (p.type != 0) out << " " << p.type;
  return out << ": " << p.message;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------------------
// The set-ups as docs/editors.md shows them.

// The first fenced block marked `info`, each of its lines ended by a line feed.
std::string FencedBlock(const std::string& page, const std::string& info) {
  for (const Fence& fence : ReadFences(page)) {
    if (fence.info != info) continue;
    std::string block;
    for (const std::string& line : fence.body) block += line + "\n";
    return block;
  }
  return "";
}

// The value of a JSON string member, with its escapes undone.
std::string JsonString(const std::string& json, const std::string& key) {
  std::smatch m;
  const std::regex member("\"" + key + "\":\\s*\"((?:[^\"\\\\]|\\\\.)*)\"");
  if (!std::regex_search(json, m, member)) return "";
  std::string value;
  const std::string raw = m[1];
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\\' && i + 1 < raw.size()) {
      ++i;
      value.push_back(raw[i] == 'n' ? '\n' : (raw[i] == 't' ? '\t' : raw[i]));
    } else {
      value.push_back(raw[i]);
    }
  }
  return value;
}

// The value of a JSON number member, or -1.
int JsonNumber(const std::string& json, const std::string& key) {
  std::smatch m;
  if (!std::regex_search(json, m, std::regex("\"" + key + "\":\\s*(\\d+)"))) return -1;
  return std::stoi(m[1]);
}

// The whole `let &l:<option> = '...'` line of the vim block, and its value.
std::string VimLetLine(const std::string& vim, const std::string& option) {
  for (const std::string& line : Lines(vim)) {
    if (line.rfind("let &l:" + option + " = '", 0) == 0) return line;
  }
  return "";
}

std::string VimLetValue(const std::string& letLine) {
  const std::size_t open = letLine.find('\'');
  if (open == std::string::npos || letLine.back() != '\'') return "";
  std::string value;
  const std::string body = letLine.substr(open + 1, letLine.size() - open - 2);
  for (std::size_t i = 0; i < body.size(); ++i) {
    value.push_back(body[i]);
    if (body[i] == '\'' && i + 1 < body.size() && body[i + 1] == '\'') ++i;  // '' is one quote
  }
  return value;
}

struct EditorSetups {
  std::string vscodeCommand;
  std::string vscodeRegexp;
  std::string vscodeFileLocation;
  int fileGroup, messageGroup, lineGroup;  // the pattern's capture groups
  std::string vimMakeprgLine;
  std::string vimErrorformatLine;
};

EditorSetups ReadEditorsPage() {
  const std::string page = ReadFileBytes(kSourceDir + "/docs/editors.md");
  const std::string json = FencedBlock(page, "json");
  const std::string vim = FencedBlock(page, "vim");
  return {JsonString(json, "command"), JsonString(json, "regexp"),    JsonString(json, "fileLocation"),
          JsonNumber(json, "file"),    JsonNumber(json, "message"),   JsonNumber(json, "line"),
          VimLetLine(vim, "makeprg"),  VimLetLine(vim, "errorformat")};
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

std::string PathWithVelprep() {
  const char* path = std::getenv("PATH");
  return std::filesystem::path(VELPREP_BINARY).parent_path().string() + ":" + (path ? path : "/usr/bin:/bin");
}

// ---------------------------------------------------------------------------------------
// The programs the set-ups run on, in a folder whose name has a blank, and the problems
// their console must give.

struct Program {
  std::string name;  // file name inside the folder
  std::string source;
  int exitStatus;
  bool passesSizeLimit;  // the console has the size message, which names no input line
  // Line and message of every diagnostic that names an input line, in console order.
  std::vector<std::pair<unsigned long, std::string>> diagnostics;
};

std::string ManyLongStatements() {
  // 601 statements of 64 bytes each: the 601st is over the statement limit, and the
  // output passes 30000 bytes, whose message names no input line.
  std::string source;
  for (int i = 0; i < 601; ++i) source += "PRINT \"" + std::string(50, 'A') + "\"\n";
  return source;
}

std::vector<Program> Programs() {
  return {
      {"diagnostics.bas",
       ReadFileBytes(kSourceDir + "/examples/diagnostics.bas"),
       1,
       false,
       {{17, "Duplicate Label Found"},
        {22, "Maximum Line #(30000) Reached"},
        {7, "Label Not Found"},
        {18, "No Label"},
        {20, "Maximum Char. Per Line(160) Reached"}}},
      {"long.bas", ManyLongStatements(), 1, true, {{601, "Maximum Number Of Ouput Lines Reached(600)"}}},
  };
}

class EditorsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = dir_.File("my programs");
    std::filesystem::create_directory(folder_);
    setups_ = ReadEditorsPage();
    ASSERT_FALSE(setups_.vscodeCommand.empty()) << "docs/editors.md: no \"command\" in the json block";
    ASSERT_FALSE(setups_.vscodeRegexp.empty()) << "docs/editors.md: no \"regexp\" in the json block";
    ASSERT_FALSE(setups_.vimMakeprgLine.empty()) << "docs/editors.md: no makeprg line in the vim block";
    ASSERT_FALSE(setups_.vimErrorformatLine.empty()) << "docs/editors.md: no errorformat line in the vim block";
  }

  std::string Write(const Program& p) {
    const std::string path = folder_ + "/" + p.name;
    WriteFileBytes(path, p.source);
    return path;
  }

  // A VS Code task's command with the variables of `file`, a file in the folder, filled in.
  std::string TaskCommand(const std::string& command, const std::string& file) const {
    std::string filled = Replace(command, "${fileDirname}", folder_);
    filled = Replace(filled, "${fileBasenameNoExtension}", std::filesystem::path(file).stem().string());
    return Replace(filled, "${file}", file);
  }

  static std::vector<Problem> Want(const Program& p, const std::string& file) {
    std::vector<Problem> want;
    for (const auto& [line, message] : p.diagnostics) want.push_back({file, line, message});
    return want;
  }

  TempDir dir_;
  std::string folder_;
  EditorSetups setups_;
};

// The console of the binary holds exactly the diagnostics listed for each program, so a
// set-up that matches them all matches every line-naming message.
TEST_F(EditorsTest, ProgramsReportTheListedDiagnostics) {
  for (const Program& p : Programs()) {
    const std::string file = Write(p);
    const BinaryRun run = RunVelprepBinary({file, folder_ + "/plain.out"}, dir_.path());
    EXPECT_EQ(p.exitStatus, run.exitStatus) << p.name;
    std::vector<std::pair<unsigned long, std::string>> seen;
    for (const std::string& line : Lines(run.console)) {
      const std::string tail = "!  Input File Line # ";
      const std::size_t at = line.rfind(tail);
      if (at == std::string::npos) continue;
      const std::size_t head = line.find("Error**  ");
      ASSERT_NE(std::string::npos, head) << line;
      seen.emplace_back(std::stoul(line.substr(at + tail.size())), line.substr(head + 9, at - head - 9));
    }
    EXPECT_EQ(p.diagnostics, seen) << p.name;
    EXPECT_EQ(p.passesSizeLimit,
              run.console.find("**Error** Maximum Output File Size Reached(30000 Bytes)!\n") != std::string::npos)
        << p.name;
  }
}

// ---------------------------------------------------------------------------------------
// Visual Studio Code: the task's shell command runs as the task runs it (bash -o pipefail
// -c), and every line it prints goes through the problem matcher's pattern.

TEST_F(EditorsTest, VsCodeProblemMatcherFindsEveryDiagnostic) {
  ASSERT_NE(std::string::npos, ReadFileBytes(kSourceDir + "/docs/editors.md").find("\"-o\", \"pipefail\", \"-c\""));
  // The command puts the absolute name of the file in front of every line.
  EXPECT_EQ("absolute", setups_.vscodeFileLocation);
  const std::regex pattern(setups_.vscodeRegexp, std::regex::ECMAScript);
  const int groups = static_cast<int>(pattern.mark_count());
  for (const int g : {setups_.fileGroup, setups_.messageGroup, setups_.lineGroup}) {
    ASSERT_TRUE(g >= 1 && g <= groups) << "docs/editors.md: capture group " << g << " of " << groups;
  }
  for (const Program& p : Programs()) {
    const std::string file = Write(p);
    const std::string stem = std::filesystem::path(file).stem().string();
    const BinaryRun run = RunBinary(
        "/usr/bin/env",
        {"PATH=" + PathWithVelprep(), "bash", "-o", "pipefail", "-c", TaskCommand(setups_.vscodeCommand, file)},
        dir_.path());
    EXPECT_EQ(p.exitStatus, run.exitStatus) << p.name << ": pipefail keeps velprep's status";
    EXPECT_EQ("", run.errors) << p.name;
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + stem + ".out")) << p.name << ": no output beside the source";

    std::vector<Problem> got;
    const std::vector<std::string> lines = Lines(run.console);
    ASSERT_FALSE(lines.empty()) << p.name;
    for (const std::string& line : lines) {
      std::smatch m;
      if (!std::regex_search(line, m, pattern)) continue;
      got.push_back({m[setups_.fileGroup], std::stoul(m[setups_.lineGroup]), m[setups_.messageGroup]});
    }
    EXPECT_EQ(Want(p, file), got) << p.name << ", console:\n" << run.console;
  }
}

// ---------------------------------------------------------------------------------------
// Vim. The errorformat is turned into an ECMAScript pattern by Vim's own rules for the
// items it uses, and each console line is matched as Vim matches it: the patterns in
// order, the first that matches the whole line wins. When vim is installed, the set-up
// also runs in vim itself and its quickfix list is compared.

struct EfmPattern {
  char kind = 0;        // 'P' pushes a file, 'G' is a general line, 0 an error line
  bool ignore = false;  // %- : the line makes no entry
  std::regex regex;
  std::vector<char> groups;  // 'f', 'l' or 'm' for each capture group, in order
};

// Splits the errorformat at the commas that are not escaped, and translates each part:
// %f is the rest of the line at the end of a part and a shortest run before what follows
// it, %l and %c a run of digits, %t one character, %m the longest run, %*[...] a run of the listed characters,
// %. any character and %# any number of the item before; other characters are literal.
std::vector<EfmPattern> TranslateErrorformat(const std::string& efm) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < efm.size(); ++i) {
    if (efm[i] == '\\' && i + 1 < efm.size() && efm[i + 1] == ',') {
      parts.back().push_back(',');
      ++i;
    } else if (efm[i] == ',') {
      parts.emplace_back();
    } else {
      parts.back().push_back(efm[i]);
    }
  }
  std::vector<EfmPattern> patterns;
  for (const std::string& part : parts) {
    EfmPattern p;
    // A part may start with a pattern letter, %P or %G, flagged %-P or %-G.
    std::size_t i = 0;
    const bool flagged = part.compare(0, 2, "%-") == 0;
    const std::size_t letter = flagged ? 2 : 1;
    if (part.size() > letter && part[0] == '%' && (part[letter] == 'P' || part[letter] == 'G')) {
      p.kind = part[letter];
      p.ignore = flagged;
      i = letter + 1;
    } else if (flagged) {
      ADD_FAILURE() << "\"%-\" without a pattern letter this test reads: " << part;
    }
    std::string re = "^";
    for (; i < part.size(); ++i) {
      if (part[i] != '%' || i + 1 >= part.size()) {
        if (std::string("\\^$.*+?()[]{}|/").find(part[i]) != std::string::npos) re.push_back('\\');
        re.push_back(part[i]);
        continue;
      }
      const char item = part[++i];
      if (item == 'f') {
        re += i + 1 == part.size() ? "(.+)" : "(.+?)";
        p.groups.push_back('f');
      } else if (item == 'l') {
        re += "(\\d+)";
        p.groups.push_back('l');
      } else if (item == 'm') {
        re += "(.+)";
        p.groups.push_back('m');
      } else if (item == 'c') {
        re += "(\\d+)";
        p.groups.push_back('c');
      } else if (item == 't') {
        re += "(.)";
        p.groups.push_back('t');
      } else if (item == '*' && i + 1 < part.size() && part[i + 1] == '[') {
        const std::size_t close = part.find(']', i + 2);
        re.append("[").append(part, i + 2, close - i - 2).append("]+");
        i = close;
      } else if (item == '.') {
        re += ".";
      } else if (item == '#') {
        re += "*";
      } else if (item == '%') {
        re += "%";
      } else {
        ADD_FAILURE() << "errorformat item %" << item << " is not translated here";
      }
    }
    p.regex = std::regex(re + "$", std::regex::ECMAScript);
    patterns.push_back(std::move(p));
  }
  return patterns;
}

// Reads console lines as Vim's quickfix does for these pattern kinds.
std::vector<Problem> ParseWithErrorformat(const std::vector<EfmPattern>& patterns, const std::string& console,
                                          std::vector<std::string>* unmatched) {
  std::vector<Problem> problems;
  std::string file;
  for (const std::string& line : Lines(console)) {
    bool matched = false;
    for (const EfmPattern& p : patterns) {
      std::smatch m;
      if (!std::regex_match(line, m, p.regex)) continue;
      matched = true;
      Problem problem{file, 0, ""};
      for (std::size_t g = 0; g < p.groups.size(); ++g) {
        if (p.groups[g] == 'f') problem.file = m[g + 1];
        if (p.groups[g] == 'l') problem.line = std::stoul(m[g + 1]);
        if (p.groups[g] == 'm') problem.message = m[g + 1];
        if (p.groups[g] == 'c') problem.column = std::stoul(m[g + 1]);
        if (p.groups[g] == 't') problem.type = m.str(g + 1)[0];
      }
      if (p.kind == 'P') file = problem.file;
      if (!p.ignore && p.kind == 0) problems.push_back(problem);
      break;
    }
    if (!matched && unmatched != nullptr) unmatched->push_back(line);
  }
  return problems;
}

// The translation itself, on lines whose reading is known.
TEST(VimErrorformatTranslation, ReadsLinesAsVimDoes) {
  const std::vector<EfmPattern> patterns = TranslateErrorformat("%-Pfile: %f,%*[?*]E %m! at %l,%-G%.%#");
  std::vector<std::string> unmatched;
  const std::vector<Problem> got = ParseWithErrorformat(
      patterns, "noise\nfile: /a b/c.bas\n**E one! two! at 12\n?*E x! at 3\nE y! at 4\n*E z! at 5x\n", &unmatched);
  const std::vector<Problem> want{{"/a b/c.bas", 12, "one! two"}, {"/a b/c.bas", 3, "x"}};
  EXPECT_EQ(want, got);
  EXPECT_TRUE(unmatched.empty());
}

TEST_F(EditorsTest, VimErrorformatFindsEveryDiagnostic) {
  const std::string makeprg = VimLetValue(setups_.vimMakeprgLine);
  const std::string efm = VimLetValue(setups_.vimErrorformatLine);
  ASSERT_EQ("(echo velprep: %:p:S; velprep %:S %:r:S.out)", makeprg)
      << "the console below is made as this makeprg makes it; update the test with the page";
  const std::vector<EfmPattern> patterns = TranslateErrorformat(efm);
  for (const Program& p : Programs()) {
    const std::string file = Write(p);
    const std::string stem = folder_ + "/" + std::filesystem::path(file).stem().string();
    const BinaryRun run = RunVelprepBinary({file, stem + ".out"}, dir_.path());
    const std::string console = "velprep: " + file + "\n" + run.console;
    std::vector<std::string> unmatched;
    EXPECT_EQ(Want(p, file), ParseWithErrorformat(patterns, console, &unmatched)) << p.name << ":\n" << console;
    EXPECT_TRUE(unmatched.empty()) << p.name << ": a line no pattern reads: " << unmatched.front();
  }
}

bool VimInstalled() { return std::system("command -v vim >/dev/null 2>&1") == 0; }

// One entry of Vim's quickfix list.
struct QuickfixEntry {
  bool valid = false;
  std::string name;
  unsigned long line = 0;
  unsigned long column = 0;
  char type = '\0';
  std::string text;
};

// Vim itself, as a user runs it: `file` edited, the page's makeprg and errorformat lines
// run, :make, and the quickfix list that results (written out as `valid|file|line|col|
// type|text` lines and read back). Fails the test when Vim fails or writes no list.
std::vector<QuickfixEntry> QuickfixListOfMake(const std::string& file, const std::string& makeprgLine,
                                              const std::string& errorformatLine, const TempDir& dir) {
  const std::string list = dir.File("quickfix.txt");
  std::filesystem::remove(list);
  const BinaryRun run =
      RunBinary("/usr/bin/env",
                {"PATH=" + PathWithVelprep(),
                 "vim",
                 "-u",
                 "NONE",
                 "-i",
                 "NONE",
                 "-N",
                 "-n",
                 "-es",
                 "-c",
                 "execute 'edit' fnameescape('" + file + "')",
                 "-c",
                 makeprgLine,
                 "-c",
                 errorformatLine,
                 "-c",
                 "silent make!",
                 "-c",
                 "call writefile(map(getqflist(), {_, e -> e.valid . '|' . fnamemodify(bufname(e.bufnr), ':p') . '|' . "
                 "e.lnum . '|' . e.col . '|' . e.type . '|' . e.text}), '" +
                     list + "')",
                 "-c",
                 "qa!"},
                dir.path());
  EXPECT_EQ(0, run.exitStatus) << file << ": " << run.console << run.errors;
  std::vector<QuickfixEntry> entries;
  if (!std::filesystem::exists(list)) {
    ADD_FAILURE() << file << ": vim wrote no quickfix list\n" << run.console;
    return entries;
  }
  for (const std::string& line : Lines(ReadFileBytes(list))) {
    std::istringstream fields(line);
    std::string valid, number, column, type;
    QuickfixEntry entry;
    std::getline(fields, valid, '|');
    std::getline(fields, entry.name, '|');
    std::getline(fields, number, '|');
    std::getline(fields, column, '|');
    std::getline(fields, type, '|');
    std::getline(fields, entry.text);
    entry.valid = valid == "1";
    entry.line = std::stoul(number);
    entry.column = std::stoul(column);
    entry.type = type.empty() ? '\0' : type[0];
    entries.push_back(entry);
  }
  return entries;
}

// Vim's quickfix list after :make with the page's two lines: every entry one that Vim
// could read, and the output beside the source.
TEST_F(EditorsTest, VimQuickfixListFromARealMake) {
  if (!VimInstalled()) GTEST_SKIP() << "vim is not installed";
  for (const Program& p : Programs()) {
    const std::string file = Write(p);
    std::vector<Problem> got;
    for (const QuickfixEntry& entry :
         QuickfixListOfMake(file, setups_.vimMakeprgLine, setups_.vimErrorformatLine, dir_)) {
      EXPECT_TRUE(entry.valid) << p.name << ": an entry vim could not read: " << entry.text;
      got.push_back({entry.name, entry.line, entry.text});
    }
    EXPECT_TRUE(std::filesystem::exists(folder_ + "/" + std::filesystem::path(file).stem().string() + ".out"))
        << p.name << ": no output beside the source";
    EXPECT_EQ(Want(p, file), got) << p.name;
  }
}

// ---------------------------------------------------------------------------------------
// The warning form of --warn, on standard error: the VS Code task and the Vim lines of the
// page's section "The warning form", each on a real run.

struct WarningSetups {
  std::string vscodeCommand;
  std::string vscodeRegexp;
  int file, line, column, severity, message;
  std::string vimMakeprgLine;
  std::string vimErrorformatLine;
};

WarningSetups ReadWarningSetups() {
  const std::string page = ReadFileBytes(kSourceDir + "/docs/editors.md");
  const std::string json = FencedBlock(page, "json warnings");
  const std::string vim = FencedBlock(page, "vim warnings");
  return {JsonString(json, "command"), JsonString(json, "regexp"), JsonNumber(json, "file"),
          JsonNumber(json, "line"),    JsonNumber(json, "column"), JsonNumber(json, "severity"),
          JsonNumber(json, "message"), VimLetLine(vim, "makeprg"), VimLetLine(vim, "errorformat")};
}

const std::string kWarnedSource =
    "START:  INPUT K\n"
    "        IF K = 0 THEN START\n"
    "        GOTO NOWHERE\n"
    "CLS:PRINT\n";

// What the set-ups must find in a run on kWarnedSource: every warning and the error.
std::vector<Problem> WantWarned(const std::string& file) {
  const std::string keyword =
      "label CLS is spelled like a BASIC keyword; if the statement CLS was meant, write a blank in front of its colon, "
      "else rename the label [-Wlabel-is-keyword]";
  return {
      {file, 1, "label START is defined but nothing refers to it [-Wunused-label]", 1, 'w'},
      {file, 2, "label START after THEN is not replaced by a line number; write XX in front of it [-Wunreplaced]", 23,
       'w'},
      {file, 3, "Label Not Found: NOWHERE", 14, 'e'},
      {file, 4, keyword, 1, 'w'},
      {file, 4, "label CLS is defined but nothing refers to it [-Wunused-label]", 1, 'w'},
  };
}

class WarningFormTest : public EditorsTest {
 protected:
  void SetUp() override {
    EditorsTest::SetUp();
    warnings_ = ReadWarningSetups();
    ASSERT_FALSE(warnings_.vscodeCommand.empty()) << "docs/editors.md: no command in the json warnings block";
    ASSERT_FALSE(warnings_.vimErrorformatLine.empty()) << "docs/editors.md: no errorformat in the vim warnings block";
    file_ = Write({"warned.bas", kWarnedSource, 1, false, {}});
  }
  WarningSetups warnings_;
  std::string file_;
};

TEST_F(WarningFormTest, VsCodeTaskFindsEveryWarningAndError) {
  // The task's terminal shows both streams; the matcher reads every line of it.
  const std::string command = TaskCommand(warnings_.vscodeCommand, file_) + " 2>&1";
  const BinaryRun run = RunBinary("/usr/bin/env", {"PATH=" + PathWithVelprep(), "bash", "-c", command}, dir_.path());
  EXPECT_EQ(1, run.exitStatus);
  const std::regex pattern(warnings_.vscodeRegexp, std::regex::ECMAScript);
  std::vector<Problem> got;
  for (const std::string& line : Lines(run.console)) {
    std::smatch m;
    if (!std::regex_search(line, m, pattern)) continue;
    const std::string severity = m[warnings_.severity];
    got.push_back({m[warnings_.file], std::stoul(m[warnings_.line]), m[warnings_.message],
                   std::stoul(m[warnings_.column]), severity[0]});
  }
  EXPECT_EQ(WantWarned(file_), got) << run.console;
}

TEST_F(WarningFormTest, VimErrorformatFindsEveryWarningAndError) {
  ASSERT_EQ("velprep %:S %:r:S.out --warn", VimLetValue(warnings_.vimMakeprgLine))
      << "the run below is made as this makeprg makes it; update the test with the page";
  const BinaryRun run = RunVelprepBinary({file_, folder_ + "/warned.out", "--warn"}, dir_.path());
  // :make reads standard output and standard error.
  std::vector<std::string> unmatched;
  const std::vector<Problem> got = ParseWithErrorformat(TranslateErrorformat(VimLetValue(warnings_.vimErrorformatLine)),
                                                        run.console + run.errors, &unmatched);
  EXPECT_EQ(WantWarned(file_), got);
  EXPECT_TRUE(unmatched.empty()) << "a line no pattern reads: " << unmatched.front();
}

TEST_F(WarningFormTest, VimQuickfixListFromARealMake) {
  if (!VimInstalled()) GTEST_SKIP() << "vim is not installed";
  std::vector<Problem> got;
  for (const QuickfixEntry& entry :
       QuickfixListOfMake(file_, warnings_.vimMakeprgLine, warnings_.vimErrorformatLine, dir_)) {
    if (entry.valid) got.push_back({entry.name, entry.line, entry.text, entry.column, entry.type});
  }
  EXPECT_EQ(WantWarned(file_), got);
}

}  // namespace
}  // namespace velprep::testing
