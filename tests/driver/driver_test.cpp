// End-to-end runs of the velprep binary: which arguments it accepts, which files it
// opens, creates, empties or leaves alone, the console bytes of a run and its exit status.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "command_line.h"
#include "rules.h"
#include "scramble/scrambler.h"
#include "support/test_support.h"
#include "version.h"

namespace velprep {
namespace {

namespace fs = std::filesystem;
using testing::BinaryRun;
using testing::kCleanConsole;
using testing::kUsage;
using testing::ReadFileBytes;
using testing::RunVelprepBinary;
using testing::TempDir;
using testing::WriteFileBytes;

// ---------------------------------------------------------------------------------------
// Folder contents before and after a run.

enum class Kind { kFile, kDir, kSymlink, kHardLink };

struct Entry {
  std::string name;  // relative to the run's folder
  Kind kind;
  std::string bytes;  // a file's contents, or the name a link points to
};

Entry File(std::string name, std::string bytes) { return {std::move(name), Kind::kFile, std::move(bytes)}; }
Entry Dir(std::string name) { return {std::move(name), Kind::kDir, ""}; }
Entry Symlink(std::string name, std::string target) { return {std::move(name), Kind::kSymlink, std::move(target)}; }
Entry HardLink(std::string name, std::string target) { return {std::move(name), Kind::kHardLink, std::move(target)}; }

void Make(const TempDir& dir, const std::vector<Entry>& entries) {
  for (const Entry& e : entries) {
    const std::string path = dir.File(e.name);
    switch (e.kind) {
      case Kind::kFile: WriteFileBytes(path, e.bytes); break;
      case Kind::kDir: fs::create_directory(path); break;
      case Kind::kSymlink: fs::create_symlink(e.bytes, path); break;
      case Kind::kHardLink: fs::create_hard_link(dir.File(e.bytes), path); break;
    }
  }
}

// Bytes as a readable quoted text, so that a difference in line ends shows in a failure.
std::string Escaped(const std::string& bytes) {
  std::string out = "\"";
  for (const char ch : bytes) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\r') {
      out.append("\\r");
    } else if (b == '\n') {
      out.append("\\n");
    } else if (b == '"' || b == '\\') {
      out.push_back('\\');
      out.push_back(ch);
    } else if (b < 32 || b > 126) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", b);
      out.append(hex);
    } else {
      out.push_back(ch);
    }
  }
  out.push_back('"');
  return out;
}

std::string RenderLine(const std::string& name, Kind kind, const std::string& bytes) {
  std::string line = name;
  switch (kind) {
    case Kind::kDir: line.append("/"); break;
    case Kind::kSymlink: line.append(" -> ").append(bytes); break;
    case Kind::kFile:
    case Kind::kHardLink: line.append(" = ").append(Escaped(bytes)); break;
  }
  return line;
}

std::string Render(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  std::string out;
  for (const std::string& line : lines) out.append(line).append("\n");
  return out;
}

// What a folder should hold; a hard link is listed as the file it is.
std::string RenderExpected(const std::vector<Entry>& entries) {
  std::vector<std::string> lines;
  for (const Entry& e : entries) lines.push_back(RenderLine(e.name, e.kind, e.bytes));
  return Render(lines);
}

// What a folder holds, links not followed.
std::string RenderFolder(const std::string& root) {
  std::vector<std::string> lines;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(root)) {
    const std::string name = e.path().lexically_relative(root).string();
    if (e.is_symlink()) {
      lines.push_back(RenderLine(name, Kind::kSymlink, fs::read_symlink(e.path()).string()));
    } else if (e.is_directory()) {
      lines.push_back(RenderLine(name, Kind::kDir, ""));
    } else {
      lines.push_back(RenderLine(name, Kind::kFile, ReadFileBytes(e.path().string())));
    }
  }
  return Render(lines);
}

// ---------------------------------------------------------------------------------------
// Texts and programs the cases share.

// A label alone on its line, a statement with extra blanks and a remark, and a jump back
// to the label.
const std::string kProgram = "START:\n  PRINT  X   REM show x\n  GOTO START\n";
const std::string kProgramOut = "100 PRINT X\r\n110 GOTO 100\r\n";

// Statements that carry their own numbers, one jumping to the other by its number.
const std::string kNumbered = "10 PRINT A\n20 GOTO 10\n";

const std::string kOld = "old bytes\r\n";

std::string Repeat(char ch, std::size_t n) { return std::string(n, ch); }

// `count` statements PRINT AAA..., with `letters` letters each and `lettersOfLast` on
// the last.
std::vector<std::string> PrintTexts(std::size_t count, std::size_t letters, std::size_t lettersOfLast) {
  std::vector<std::string> texts;
  for (std::size_t i = 0; i < count; ++i) {
    texts.push_back(std::string("PRINT ").append(Repeat('A', i + 1 == count ? lettersOfLast : letters)));
  }
  return texts;
}

std::string SourceOf(const std::vector<std::string>& texts) {
  std::string source;
  for (const std::string& text : texts) source.append(text).append("\n");
  return source;
}

// The output of the texts numbered from 10000 by 1 (-N10000 -I1): every line is
// 5 + 1 + its text + 2 bytes.
std::string OutputFrom10000(const std::vector<std::string>& texts) {
  std::string output;
  int number = 10000;
  for (const std::string& text : texts) output.append(std::to_string(number++)).append(" ").append(text).append("\r\n");
  return output;
}

// 600 lines of 50 bytes: exactly the largest output that is accepted.
const std::vector<std::string> kFullSize = PrintTexts(600, 36, 36);
// The same with one byte more.
const std::vector<std::string> kOverSize = PrintTexts(600, 36, 37);
// More output than a file buffer holds.
const std::string kLargeSource = SourceOf(PrintTexts(300, 30, 30));

const std::string kTooLongText = std::string("GOTO NOWHERE ").append(Repeat('A', 144));  // 157 characters

// ---------------------------------------------------------------------------------------
// One run of the binary in a fresh folder.

struct Case {
  std::string what;
  std::vector<Entry> before;
  std::vector<std::string> args;
  int wantStatus;
  std::string wantConsole;
  std::vector<Entry> after;     // everything in the folder afterwards
  std::string wantErrors = "";  // standard error
};

void Check(const Case& c) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  Make(dir, c.before);
  const BinaryRun run = RunVelprepBinary(c.args, dir.path());
  EXPECT_EQ(c.wantStatus, run.exitStatus);
  EXPECT_EQ(c.wantConsole, run.console);
  EXPECT_EQ(c.wantErrors, testing::WithoutCaretLines(run.errors));
  EXPECT_EQ(RenderExpected(c.after), RenderFolder(dir.path()));
}

// The usage text ends the run before any file is opened, created or emptied.
// clang-format off
const Case kUsageCases[] = {
    // Fewer than two file names.
    {"no arguments", {File("in.bas", kProgram)}, {}, 2, kUsage, {File("in.bas", kProgram)}},
    {"the input name alone", {File("in.bas", kProgram)}, {"in.bas"}, 2, kUsage, {File("in.bas", kProgram)}, "velprep: missing the output file name behind 'in.bas'\n"},
    {"a new output name alone", {}, {"out.bas"}, 2, kUsage, {}, "velprep: missing the output file name behind 'out.bas'\n"},
    // Invalid options: both files keep their bytes.
    {"-RW has three characters", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-RW"}, 2,
     kUsage, {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-RW': R, W and E take no value; write -R -W\n"},
    {"-R1 has three characters", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-R1"}, 2,
     kUsage, {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-R1': R, W and E take no value; write -R\n"},
    {"-Ex has three characters", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-Ex"}, 2,
     kUsage, {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-Ex': R, W and E take no value; write -E\n"},
    {"-N without a number", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-N"}, 2, kUsage,
     {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-N': N needs a number, as in -N100\n"},
    {"-I without a number", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-I"}, 2, kUsage,
     {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-I': I needs a number, as in -I10\n"},
    {"-Nx5: the third character is no digit", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "-Nx5"}, 2, kUsage, {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-Nx5': the number must follow N directly, digits only, as in -N100\n"},
    {"-N-5: no sign", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-N-5"}, 2, kUsage,
     {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-N-5': the number must follow N directly, digits only, as in -N100\n"},
    {"-Q is no option", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-Q"}, 2, kUsage,
     {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: unknown option '-Q'\n"},
    {"- has no letter", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-"}, 2, kUsage,
     {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: '-': an option needs a letter behind its first character\n"},
    {"an empty argument", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", ""}, 2, kUsage,
     {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: an empty argument is no option\n"},
    {"an invalid option behind valid ones", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "-R", "-N5", "-Q"}, 2, kUsage, {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: unknown option '-Q'\n"},
    {"a new output is not created", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-Q"}, 2, kUsage,
     {File("in.bas", kProgram)}, "velprep: unknown option '-Q'\n"},
    // Options before the file names: the command line is refused as before, and the
    // reason shows where the options go instead of calling a file name an option.
    {"options before the file names", {File("in.bas", kProgram)},
     {"-R", "in.bas", "out.bas"}, 2, kUsage, {File("in.bas", kProgram)}, "velprep: options follow the two file names: velprep in.bas out.bas -R\n"},
    {"a long option before the file names", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"--warn", "in.bas", "out.bas"}, 2, kUsage, {File("in.bas", kProgram), File("out.bas", kOld)},
     "velprep: options follow the two file names: velprep in.bas out.bas --warn\n"},
    {"an option between the file names", {File("in.bas", kProgram)}, {"in.bas", "--stats", "out.bas", "-R"}, 2, kUsage,
     {File("in.bas", kProgram)}, "velprep: options follow the two file names: velprep in.bas out.bas --stats -R\n"},
    {"an option alone", {File("in.bas", kProgram)}, {"--warn"}, 2, kUsage, {File("in.bas", kProgram)},
     "velprep: options follow the two file names: velprep infile outfile <options>\n"},
    // A single dash where a long option has two.
    {"-warn for --warn", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "-warn"}, 2, kUsage,
     {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: unknown option '-warn'; did you mean --warn?\n"},
    // Long options that do not exist, or are written wrongly.
    {"--rem is no long option", {File("in.bas", kProgram), File("out.bas", kOld)}, {"in.bas", "out.bas", "--rem"}, 2,
     kUsage, {File("in.bas", kProgram), File("out.bas", kOld)}, "velprep: unknown option '--rem'\n"},
    {"-- alone", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--"}, 2, kUsage, {File("in.bas", kProgram)},
     "velprep: unknown option '--'\n"},
    {"--help with a value", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--help=all"}, 2, kUsage,
     {File("in.bas", kProgram)}, "velprep: '--help=all': --help takes no value\n"},
    // The options are examined before any file is looked at.
    {"invalid option and a missing input", {File("out.bas", kOld)}, {"in.bas", "out.bas", "-Q"}, 2, kUsage,
     {File("out.bas", kOld)}, "velprep: unknown option '-Q'\n"},
    {"invalid option and an output in a missing folder", {File("in.bas", kProgram)},
     {"in.bas", "nodir/out.bas", "-Q"}, 2, kUsage, {File("in.bas", kProgram)}, "velprep: unknown option '-Q'\n"},
    {"invalid option and the output the same as the input", {File("in.bas", kProgram)},
     {"in.bas", "in.bas", "-Q"}, 2, kUsage, {File("in.bas", kProgram)}, "velprep: unknown option '-Q'\n"},
};
// clang-format on

TEST(Driver, UsageText) {
  for (const Case& c : kUsageCases) Check(c);
}

// --help and --version answer wherever they stand and touch no file.
const std::string kVersionLine = std::string("velprep ").append(kVersion).append("\n");

// --help adds the long options to the usage text; an invalid command line shows the usage
// text alone.
const std::string kHelp = kUsage + "\n\n" + LongOptionsHelp();

// clang-format off
const Case kHelpCases[] = {
    {"--help alone", {}, {"--help"}, 0, kHelp, {}},
    {"--version alone", {}, {"--version"}, 0, kVersionLine, {}},
    {"--version behind the file names", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-R", "--version"}, 0,
     kVersionLine, {File("in.bas", kProgram)}},
    {"--help wins over an invalid option", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "-Q", "--help"}, 0, kHelp, {File("in.bas", kProgram), File("out.bas", kOld)}},
    {"--help in place of the output name", {File("in.bas", kProgram)}, {"in.bas", "--help"}, 0, kHelp,
     {File("in.bas", kProgram)}},
    {"-h alone", {}, {"-h"}, 0, kHelp, {}},
};
// clang-format on

TEST(Driver, HelpAndVersion) {
  for (const Case& c : kHelpCases) Check(c);
  // The text the long options are described by, as it is written here and not as the
  // program builds it.
  TempDir dir;
  const BinaryRun help = RunVelprepBinary({"--help"}, dir.path());
  for (const char* description :
       {"\n--map=FILE      write the source map: the input line of each output line number\n"
        "                (velprep-where reads it)\n",
        "\n--stats         after the total, how much of each limit of the target the program uses\n"}) {
    EXPECT_NE(std::string::npos, help.console.find(description)) << description;
  }
}

TEST(Driver, UnscrambleHelpAndVersion) {
  TempDir dir;
  const BinaryRun version = testing::RunBinary(VELPREP_UNSCRAMBLE_BINARY, {"--version"}, dir.path());
  EXPECT_EQ(0, version.exitStatus);
  EXPECT_EQ(std::string("velprep-unscramble ").append(kVersion).append("\n"), version.console);
  const BinaryRun help = testing::RunBinary(VELPREP_UNSCRAMBLE_BINARY, {"a.e", "a.bas", "--help"}, dir.path());
  EXPECT_EQ(0, help.exitStatus);
  EXPECT_EQ(0u, help.console.find("Command Line Format:\nvelprep-unscramble infile outfile\n"));
  EXPECT_FALSE(fs::exists(dir.File("a.bas")));
  // Too few or too many names: the usage text and status 2, and nothing written.
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"a.e"}, {"a.e", "a.bas", "b.bas"}}) {
    const BinaryRun usage = testing::RunBinary(VELPREP_UNSCRAMBLE_BINARY, args, dir.path());
    EXPECT_EQ(2, usage.exitStatus) << args.size() << " names";
    EXPECT_EQ(help.console, usage.console) << args.size() << " names";
    EXPECT_FALSE(fs::exists(dir.File("a.bas")));
  }
}

// Spellings of the options that work, each seen in the output file.
// clang-format off
const Case kOptionCases[] = {
    // The defaults: remarks dropped, blanks compacted, numbers from 100 by 10.
    {"defaults", {File("in.bas", kProgram)}, {"in.bas", "out.bas"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", kProgramOut)}},
    // The letter counts in either case, and the first character is not examined.
    {"-r keeps remarks", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-r"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "100 PRINT X REM show x\r\n110 GOTO 100\r\n")}},
    {"xr keeps remarks", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "xr"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "100 PRINT X REM show x\r\n110 GOTO 100\r\n")}},
    // Without compaction the blanks stay and the empty line behind the last line feed
    // becomes a record of its own with the number 0.
    {"-w keeps blanks", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-w"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "100   PRINT  X\r\n110   GOTO 100\r\n0 \r\n")}},
    {"-R -W together", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-R", "-W"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "100   PRINT  X   REM show x\r\n110   GOTO 100\r\n0 \r\n")}},
    // -N and -I: the digit run from the third character; the last occurrence wins.
    {"-N12x starts at 12", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-N12x"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "12 PRINT X\r\n22 GOTO 12\r\n")},
     "velprep: warning: '-N12x': the start number is 12; x behind its digits is ignored\n"},
    {"-N007 starts at 7", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-N007"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "7 PRINT X\r\n17 GOTO 7\r\n")}},
    {"-I0 gives every statement the start number", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-I0"}, 0,
     kCleanConsole, {File("in.bas", kProgram), File("out.bas", "100 PRINT X\r\n100 GOTO 100\r\n")},
     "velprep: warning: '-I0': a step of 0 gives every statement the same line number\n"},
    {"-I0 replaced by a later -I", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-I0", "-I5"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "100 PRINT X\r\n105 GOTO 100\r\n")}},
    {"-N1O0: a letter O among the digits", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-N1O0", "-I1x"}, 0,
     kCleanConsole, {File("in.bas", kProgram), File("out.bas", "1 PRINT X\r\n2 GOTO 1\r\n")},
     "velprep: warning: '-N1O0': the start number is 1; O0 behind its digits is ignored\n"
     "velprep: warning: '-I1x': the step is 1; x behind its digits is ignored\n"},
    // --quiet leaves out the two progress lines, and nothing else.
    {"--quiet", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--quiet"}, 0, "Total Errors:  0\n",
     {File("in.bas", kProgram), File("out.bas", kProgramOut)}},
    {"--quiet with a diagnostic", {File("in.bas", "  GOTO NOWHERE\n")}, {"in.bas", "out.bas", "--quiet"}, 1,
     "**Error**  Label Not Found!  Input File Line # 1\nTotal Errors:  1\n",
     {File("in.bas", "  GOTO NOWHERE\n"),
      File("out.bas", "100 GOTO NOWHERE\r\n**Error**  Label Not Found!  Input File Line # 1\n")}},
    {"-N200 -N300 starts at 300", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-N200", "-N300"}, 0,
     kCleanConsole, {File("in.bas", kProgram), File("out.bas", "300 PRINT X\r\n310 GOTO 300\r\n")}},
    {"-n5 -i5 in lower case", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "-n5", "-i5"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "5 PRINT X\r\n10 GOTO 5\r\n")}},
    // Written numbers are kept unless -N or -I is given, even with the default value.
    {"written numbers kept", {File("in.bas", kNumbered)}, {"in.bas", "out.bas"}, 0, kCleanConsole,
     {File("in.bas", kNumbered), File("out.bas", "10 PRINT A\r\n20 GOTO 10\r\n")}},
    {"-N100 numbers over written numbers", {File("in.bas", kNumbered)}, {"in.bas", "out.bas", "-N100"}, 0,
     kCleanConsole, {File("in.bas", kNumbered), File("out.bas", "100 PRINT A\r\n110 GOTO 100\r\n")}},
    {"-I5 alone numbers over written numbers", {File("in.bas", kNumbered)}, {"in.bas", "out.bas", "-I5"}, 0,
     kCleanConsole, {File("in.bas", kNumbered), File("out.bas", "100 PRINT A\r\n105 GOTO 100\r\n")}},
};
// clang-format on

TEST(Driver, OptionSpellings) {
  for (const Case& c : kOptionCases) Check(c);
}

// Files that cannot be opened or created, and an output that is the input itself. The
// console names the file; standard error adds the system's reason.
const std::string kNoSuchFile = ": No such file or directory\n";
const std::string kIsFolder = ": Is a directory\n";

// clang-format off
const Case kFileCases[] = {
    // A missing input: nothing is read, so the output is left as it is. Whether it could
    // have been created is still said.
    {"missing input, output in a missing folder", {}, {"in.bas", "nodir/out.bas"}, 2,
     "in.bas: Could not be opened!\nnodir/out.bas: Could not be created!\n", {},
     "velprep: in.bas" + kNoSuchFile + "velprep: nodir/out.bas" + kNoSuchFile},
    {"missing input, new output", {}, {"in.bas", "out.bas"}, 2, "in.bas: Could not be opened!\n", {},
     "velprep: in.bas" + kNoSuchFile},
    {"missing input, existing output", {File("out.bas", kOld)}, {"in.bas", "out.bas"}, 2,
     "in.bas: Could not be opened!\n", {File("out.bas", kOld)}, "velprep: in.bas" + kNoSuchFile},
    {"options first: the output name is taken as the input", {File("prog.bas", kOld)}, {"-R", "prog.bas"}, 2,
     "-R: Could not be opened!\n", {File("prog.bas", kOld)}, "velprep: -R" + kNoSuchFile},
    {"missing input, output a folder", {Dir("outdir")}, {"in.bas", "outdir"}, 2,
     "in.bas: Could not be opened!\noutdir: Could not be created!\n", {Dir("outdir")},
     "velprep: in.bas" + kNoSuchFile + "velprep: outdir" + kIsFolder},
    {"missing input named twice", {}, {"in.bas", "in.bas"}, 2, "in.bas: Could not be opened!\n", {},
     "velprep: in.bas" + kNoSuchFile},
    // A folder as the input is no program: it is handled as a missing input.
    {"input a folder, new output", {Dir("indir")}, {"indir", "out.bas"}, 2, "indir: Could not be opened!\n",
     {Dir("indir")}, "velprep: indir" + kIsFolder},
    {"input a folder, existing output", {Dir("indir"), File("out.bas", kOld)}, {"indir", "out.bas"}, 2,
     "indir: Could not be opened!\n", {Dir("indir"), File("out.bas", kOld)}, "velprep: indir" + kIsFolder},
    {"input a folder, output in a missing folder", {Dir("indir")}, {"indir", "nodir/out.bas"}, 2,
     "indir: Could not be opened!\nnodir/out.bas: Could not be created!\n", {Dir("indir")},
     "velprep: indir" + kIsFolder + "velprep: nodir/out.bas" + kNoSuchFile},
    {"input a folder, output a file in place of a folder", {Dir("indir"), File("plain", "x")},
     {"indir", "plain/out.bas"}, 2, "indir: Could not be opened!\nplain/out.bas: Could not be created!\n",
     {Dir("indir"), File("plain", "x")}, "velprep: indir" + kIsFolder + "velprep: plain/out.bas: Not a directory\n"},
    // An output that cannot be created, behind an input that opens.
    {"output in a missing folder", {File("in.bas", kProgram)}, {"in.bas", "nodir/out.bas"}, 2,
     "nodir/out.bas: Could not be created!\n", {File("in.bas", kProgram)}, "velprep: nodir/out.bas" + kNoSuchFile},
    {"output a folder", {File("in.bas", kProgram), Dir("outdir")}, {"in.bas", "outdir"}, 2,
     "outdir: Could not be created!\n", {File("in.bas", kProgram), Dir("outdir")}, "velprep: outdir" + kIsFolder},
    // An empty name names no file: it cannot be created, and nothing is read.
    {"empty output name", {File("in.bas", kProgram)}, {"in.bas", ""}, 2, ": Could not be created!\n",
     {File("in.bas", kProgram)}, "velprep: " + kNoSuchFile},
    {"empty input and output names", {}, {"", ""}, 2, ": Could not be opened!\n: Could not be created!\n", {},
     "velprep: " + kNoSuchFile + "velprep: " + kNoSuchFile},
    // The output names the input: the source survives byte for byte.
    {"same path", {File("in.bas", kProgram)}, {"in.bas", "in.bas"}, 2,
     "in.bas: Could not be created! It is the input file.\n", {File("in.bas", kProgram)}},
    {"same file by another path", {File("in.bas", kProgram)}, {"in.bas", "./in.bas", "-R"}, 2,
     "./in.bas: Could not be created! It is the input file.\n", {File("in.bas", kProgram)}},
    {"output a symbolic link to the input", {File("in.bas", kProgram), Symlink("link.bas", "in.bas")},
     {"in.bas", "link.bas"}, 2, "link.bas: Could not be created! It is the input file.\n",
     {File("in.bas", kProgram), Symlink("link.bas", "in.bas")}},
    {"input a symbolic link to the output", {File("in.bas", kProgram), Symlink("link.bas", "in.bas")},
     {"link.bas", "in.bas"}, 2, "in.bas: Could not be created! It is the input file.\n",
     {File("in.bas", kProgram), Symlink("link.bas", "in.bas")}},
    {"output a hard link to the input", {File("in.bas", kProgram), HardLink("hard.bas", "in.bas")},
     {"in.bas", "hard.bas", "-E"}, 2, "hard.bas: Could not be created! It is the input file.\n",
     {File("in.bas", kProgram), File("hard.bas", kProgram)}},
};
// clang-format on

TEST(Driver, FilesThatFail) {
  for (const Case& c : kFileCases) Check(c);
}

// The console of a run that goes through both passes, and the status that tells whether
// anything was reported.
// clang-format off
const Case kReportCases[] = {
    // Clean runs.
    {"an empty program", {File("in.bas", "")}, {"in.bas", "out.bas"}, 0, kCleanConsole,
     {File("in.bas", ""), File("out.bas", "")}},
    {"an existing output is emptied first", {File("in.bas", "PRINT 1\n"), File("out.bas", Repeat('Z', 100))},
     {"in.bas", "out.bas"}, 0, kCleanConsole, {File("in.bas", "PRINT 1\n"), File("out.bas", "100 PRINT 1\r\n")}},
    {"DOS line ends and a control-Z ending the input",
     {File("in.bas", "START:\r\n  PRINT X\r\n  GOTO START\r\n\x1aGOTO NOWHERE\r\n")}, {"in.bas", "out.bas"}, 0,
     kCleanConsole,
     {File("in.bas", "START:\r\n  PRINT X\r\n  GOTO START\r\n\x1aGOTO NOWHERE\r\n"), File("out.bas", kProgramOut)}},
    {"statement number 30000 is accepted", {File("in.bas", "30000 PRINT A\n")}, {"in.bas", "out.bas"}, 0,
     kCleanConsole, {File("in.bas", "30000 PRINT A\n"), File("out.bas", "30000 PRINT A\r\n")}},
    {"an output of exactly 30000 bytes", {File("in.bas", SourceOf(kFullSize))}, {"in.bas", "out.bas", "-N10000", "-I1"},
     0, kCleanConsole, {File("in.bas", SourceOf(kFullSize)), File("out.bas", OutputFrom10000(kFullSize))}},
    // A diagnostic stored on a line: echoed after the progress message of its pass,
    // written behind its statement and counted in the total.
    {"a missing label", {File("in.bas", "GOTO NOWHERE\n")}, {"in.bas", "out.bas"}, 1,
     "Reading File...\nWriting Output File...\n**Error**  Label Not Found!  Input File Line # 1\nTotal Errors:  1\n",
     {File("in.bas", "GOTO NOWHERE\n"),
      File("out.bas", "100 GOTO NOWHERE\r\n**Error**  Label Not Found!  Input File Line # 1\n")}},
    {"a missing label on a line that is too long", {File("in.bas", std::string(kTooLongText).append("\n"))},
     {"in.bas", "out.bas"}, 1,
     "Reading File...\nWriting Output File...\n"
     "**Error**  Label Not Found!  Input File Line # 1\n"
     "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"
     "Total Errors:  2\n",
     {File("in.bas", std::string(kTooLongText).append("\n")),
      File("out.bas", std::string("100 ")
                          .append(kTooLongText)
                          .append("\r\n**Error**  Label Not Found!  Input File Line # 1\n"
                                  "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"))}},
    // Diagnostics that reach the console only still count for the status, though not
    // for the total.
    {"a duplicate label alone", {File("in.bas", "A: PRINT 1\nA: PRINT 2\n")}, {"in.bas", "out.bas"}, 1,
     "Reading File...\n**Error**  Duplicate Label Found!  Input File Line # 2\n"
     "Writing Output File...\nTotal Errors:  0\n",
     {File("in.bas", "A: PRINT 1\nA: PRINT 2\n"), File("out.bas", "100 PRINT 1\r\n110 PRINT 2\r\n")}},
    {"a number above 30000 ends reading and its statement is dropped",
     {File("in.bas", "10 PRINT A\n30001 PRINT B\n20 PRINT C\n")}, {"in.bas", "out.bas"}, 1,
     "Reading File...\n**Error**  Maximum Line #(30000) Reached!  Input File Line # 2\n"
     "Writing Output File...\nTotal Errors:  0\n",
     {File("in.bas", "10 PRINT A\n30001 PRINT B\n20 PRINT C\n"), File("out.bas", "10 PRINT A\r\n")}},
    {"a written number too large for the statement number is above 30000", {File("in.bas", "70000 PRINT A\n")},
     {"in.bas", "out.bas"}, 1,
     "Reading File...\n**Error**  Maximum Line #(30000) Reached!  Input File Line # 1\n"
     "Writing Output File...\nTotal Errors:  0\n",
     {File("in.bas", "70000 PRINT A\n"), File("out.bas", "")}},
    {"a start number too large for a statement number is above 30000", {File("in.bas", kProgram)},
     {"in.bas", "out.bas", "-N40000"}, 1,
     "Reading File...\n**Error**  Maximum Line #(30000) Reached!  Input File Line # 2\n"
     "Writing Output File...\nTotal Errors:  0\n",
     {File("in.bas", kProgram), File("out.bas", "")}},
    // The size error comes after the line diagnostics and counts one.
    {"an output of 30001 bytes", {File("in.bas", SourceOf(kOverSize))}, {"in.bas", "out.bas", "-N10000", "-I1"}, 1,
     "Reading File...\nWriting Output File...\n**Error** Maximum Output File Size Reached(30000 Bytes)!\n"
     "Total Errors:  1\n",
     {File("in.bas", SourceOf(kOverSize)), File("out.bas", OutputFrom10000(kOverSize))}},
    // Diagnostics in the order raised: the duplicate while reading line 4, then the
    // deferred statement of line 3 numbered past 30000 at the end of input; in the write
    // pass line 3, then line 4.
    {"diagnostics of both passes in order",
     {File("in.bas", "29999 PRINT 1\nPRINT 2\nPRINT 3: GOTO NOWHERE\n29999 GOSUB\n")}, {"in.bas", "out.bas"}, 1,
     "Reading File...\n"
     "**Error**  Duplicate Label Found!  Input File Line # 4\n"
     "**Error**  Maximum Line #(30000) Reached!  Input File Line # 3\n"
     "Writing Output File...\n"
     "**Error**  Label Not Found!  Input File Line # 3\n"
     "**Error**  No Label!  Input File Line # 4\n"
     "Total Errors:  3\n",
     {File("in.bas", "29999 PRINT 1\nPRINT 2\nPRINT 3: GOTO NOWHERE\n29999 GOSUB\n"),
      File("out.bas",
           "29999 PRINT 1\r\n"
           "30000 PRINT 2\r\n"
           "30001 PRINT 3: GOTO NOWHERE\r\n"
           "**Error**  Maximum Line #(30000) Reached!  Input File Line # 3\n"
           "**Error**  Label Not Found!  Input File Line # 3\n"
           "29999 GOSUB\r\n"
           "**Error**  No Label!  Input File Line # 4\n")}},
};
// clang-format on

TEST(Driver, ConsoleAndExitStatus) {
  for (const Case& c : kReportCases) Check(c);
}

// Console text of several megabytes, which passes through the console's buffer a few
// times over, arrives whole and in order; so does the output file.
TEST(Driver, ConsoleLargerThanItsBuffer) {
  std::string source = "PRINT 1";
  for (int i = 0; i < 70000; ++i) source.append(i % 3 ? ": XX NOSUCH" : ": GOTO NOWHERE");
  source.append("\nGOTO NOWHERE\n");
  const testing::InMemoryRun want = testing::RunInMemory(source);
  ASSERT_GT(want.console.size(), std::size_t{3} << 20);
  TempDir dir;
  WriteFileBytes(dir.File("in.bas"), source);
  const BinaryRun run = RunVelprepBinary({"in.bas", "out.bas"}, dir.path());
  EXPECT_EQ(1, run.exitStatus);
  EXPECT_TRUE(run.console == want.console)
      << "the console differs: " << run.console.size() << " bytes, " << want.console.size() << " wanted";
  EXPECT_TRUE(ReadFileBytes(dir.File("out.bas")) == want.output);
  // Line 1 refuses 23,334 GOTO and then 46,666 markers, each row more than a megabyte of
  // one text, which goes out in pieces past the buffer, behind the lines in front of it.
  std::string console = "Reading File...\nWriting Output File...\n";
  for (int i = 0; i < 70000; ++i) console.append("**Error**  Label Not Found!  Input File Line # 1\n");
  console.append(
      "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"
      "**Error**  Label Not Found!  Input File Line # 2\n"
      "**Error** Maximum Output File Size Reached(30000 Bytes)!\n"
      "Total Errors:  70003\n");
  EXPECT_TRUE(run.console == console) << "the console differs from the lines of the program";
}

// An output that opens but takes no bytes: the run is shown as usual, then the failure.
const std::string kFullDevice = "velprep: /dev/full: No space left on device\n";

// clang-format off
const Case kWriteFailureCases[] = {
    {"all output still buffered at the close", {File("in.bas", kProgram)}, {"in.bas", "/dev/full"}, 2,
     std::string(kCleanConsole).append("/dev/full: Could not be written!\n"), {File("in.bas", kProgram)}, kFullDevice},
    {"more output than a buffer holds", {File("in.bas", kLargeSource)}, {"in.bas", "/dev/full"}, 2,
     std::string(kCleanConsole).append("/dev/full: Could not be written!\n"), {File("in.bas", kLargeSource)},
     kFullDevice},
    {"a diagnostic as well", {File("in.bas", "GOTO NOWHERE\n")}, {"in.bas", "/dev/full"}, 2,
     "Reading File...\nWriting Output File...\n**Error**  Label Not Found!  Input File Line # 1\n"
     "Total Errors:  1\n/dev/full: Could not be written!\n",
     {File("in.bas", "GOTO NOWHERE\n")}, kFullDevice},
    // The output is whole and stays written; the status tells that its map is not.
    {"a map on a full device", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "--map=/dev/full"}, 2, kCleanConsole, {File("in.bas", kProgram), File("out.bas", kProgramOut)},
     "velprep: /dev/full: Could not be written!\n" + kFullDevice},
    // So does a SARIF log, after the map has been put in place.
    {"a log on a full device", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "--map=out.map", "--sarif=/dev/full"}, 2, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", kProgramOut), File("out.map", "velprep-map\t1\tin.bas\n100\t2\tSTART\n110\t3\t\n")},
     "velprep: /dev/full: Could not be written!\n" + kFullDevice},
};
// clang-format on

TEST(Driver, OutputThatCannotBeWritten) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full on this system";
  for (const Case& c : kWriteFailureCases) Check(c);
}

// ---------------------------------------------------------------------------------------
// Scrambled output: the bytes change with the clock, so the file is undone here and its
// plain text compared.

// Undoes the byte transform from the start state, up to and with the end marker.
std::string Unscrambled(const std::string& file) { return rules::UndoFile(file); }

TEST(Driver, ScrambleSpellings) {
  // 27 text bytes: the end marker follows them, the file is filled to 1024 bytes.
  const std::string want = std::string(kProgramOut).append("\x03");
  for (const char* spelling : {"-E", "-e", "/E", "+E"}) {
    SCOPED_TRACE(spelling);
    TempDir dir;
    WriteFileBytes(dir.File("in.bas"), kProgram);
    const BinaryRun run = RunVelprepBinary({"in.bas", "out.bas", spelling}, dir.path());
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ(kCleanConsole, run.console);
    const std::string file = ReadFileBytes(dir.File("out.bas"));
    EXPECT_EQ(1024u, file.size());
    EXPECT_EQ(Escaped(want), Escaped(Unscrambled(file)));
    EXPECT_EQ(kProgram, ReadFileBytes(dir.File("in.bas")));
  }
}

// --map writes the map and changes nothing else; it never takes the place of the input or
// the output.
const std::string kProgramMap = "velprep-map\t1\tin.bas\n100\t2\tSTART\n110\t3\t\n";

// clang-format off
const Case kMapCases[] = {
    {"the map beside the output", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--map=out.map"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", kProgramOut), File("out.map", kProgramMap)}},
    {"among the short options, over an old map", {File("in.bas", kProgram), File("out.map", kOld)},
     {"in.bas", "out.bas", "-R", "--map=out.map", "-I5"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", "100 PRINT X REM show x\r\n105 GOTO 100\r\n"),
      File("out.map", "velprep-map\t1\tin.bas\n100\t2\tSTART\n105\t3\t\n")}},
    {"a run with errors still writes its map", {File("in.bas", "  GOTO NOWHERE\n")},
     {"in.bas", "out.bas", "--map=out.map"}, 1,
     "Reading File...\nWriting Output File...\n**Error**  Label Not Found!  Input File Line # 1\nTotal Errors:  1\n",
     {File("in.bas", "  GOTO NOWHERE\n"),
      File("out.bas", "100 GOTO NOWHERE\r\n**Error**  Label Not Found!  Input File Line # 1\n"),
      File("out.map", "velprep-map\t1\tin.bas\n100\t1\t\n")}},
    {"the map named as the input", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "--map=in.bas"}, 2, "", {File("in.bas", kProgram), File("out.bas", kOld)},
     "velprep: --map=in.bas: the map would take the place of the input file\n"},
    {"the map named as the output", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "--map=out.bas"}, 2, "", {File("in.bas", kProgram), File("out.bas", kOld)},
     "velprep: --map=out.bas: the map would take the place of the output file\n"},
    {"the map through a link to the input", {File("in.bas", kProgram), Symlink("link.map", "in.bas")},
     {"in.bas", "out.bas", "--map=link.map"}, 2, "", {File("in.bas", kProgram), Symlink("link.map", "in.bas")},
     "velprep: --map=link.map: the map would take the place of the input file\n"},
    // Names are compared by where they lead, before anything is written: a file that is
    // not there yet, a link that names nothing yet, a folder reached through a link.
    {"the map as another spelling of a new output", {File("in.bas", kProgram)},
     {"in.bas", "out.bas", "--map=./out.bas"}, 2, "", {File("in.bas", kProgram)},
     "velprep: --map=./out.bas: the map would take the place of the output file\n"},
    {"the map a link to the output that is not there yet", {File("in.bas", kProgram), Symlink("link.map", "out.bas")},
     {"in.bas", "out.bas", "--map=link.map"}, 2, "", {File("in.bas", kProgram), Symlink("link.map", "out.bas")},
     "velprep: --map=link.map: the map would take the place of the output file\n"},
    {"the output a link to the map that is not there yet", {File("in.bas", kProgram), Symlink("out.bas", "out.map")},
     {"in.bas", "out.bas", "--map=out.map"}, 2, "", {File("in.bas", kProgram), Symlink("out.bas", "out.map")},
     "velprep: --map=out.map: the map would take the place of the output file\n"},
    {"the map in the output's folder reached through a link",
     {File("in.bas", kProgram), Dir("d"), Symlink("dl", "d")}, {"in.bas", "d/out.bas", "--map=dl/out.bas"}, 2, "",
     {File("in.bas", kProgram), Dir("d"), Symlink("dl", "d")},
     "velprep: --map=dl/out.bas: the map would take the place of the output file\n"},
    {"a map in a missing folder", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--map=nodir/out.map"}, 2,
     kCleanConsole, {File("in.bas", kProgram), File("out.bas", kProgramOut)},
     "velprep: nodir/out.map: Could not be written!\nvelprep: nodir/out.map: No such file or directory\n"},
    // The SARIF log is refused where the map is, and where the map goes.
    {"the log named as the input", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "--sarif=in.bas"}, 2, "", {File("in.bas", kProgram), File("out.bas", kOld)},
     "velprep: --sarif=in.bas: the log would take the place of the input file\n"},
    {"the log as another spelling of the output", {File("in.bas", kProgram)},
     {"in.bas", "out.bas", "--sarif=./out.bas"}, 2, "", {File("in.bas", kProgram)},
     "velprep: --sarif=./out.bas: the log would take the place of the output file\n"},
    {"the log named as the map", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--map=run.map", "--sarif=run.map"},
     2, "", {File("in.bas", kProgram)}, "velprep: --sarif=run.map: the log would take the place of the map\n"},
    {"a log in a missing folder", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--sarif=nodir/run.sarif"}, 2,
     kCleanConsole, {File("in.bas", kProgram), File("out.bas", kProgramOut)},
     "velprep: nodir/run.sarif: Could not be written!\nvelprep: nodir/run.sarif: No such file or directory\n"},
    // The make dependency line of --deps is written like the map and refused where it is;
    // a name with a blank or a dollar is written as make reads it.
    {"the dependency line of a program of one file", {File("in.bas", kProgram)},
     {"in.bas", "out.bas", "--deps=out.d"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", kProgramOut), File("out.d", "out.bas: in.bas\n")}},
    {"the dependency line of a program of many files",
     {File("in.bas", "START:\n#include \"my lib.bas\"\n#include \"$x.bas\"\n#include \"my lib.bas\"\n  GOTO START\n"),
      File("my lib.bas", "  PRINT X\n"), File("$x.bas", "")},
     {"in.bas", "out #1.bas", "--directives", "--deps=out.d"}, 0, kCleanConsole,
     {File("in.bas", "START:\n#include \"my lib.bas\"\n#include \"$x.bas\"\n#include \"my lib.bas\"\n  GOTO START\n"),
      File("my lib.bas", "  PRINT X\n"), File("$x.bas", ""),
      File("out #1.bas", "100 PRINT X\r\n110 PRINT X\r\n120 GOTO 100\r\n"),
      File("out.d", "out\\ \\#1.bas: in.bas my\\ lib.bas $$x.bas\n")}},
    {"the dependency file named as the input", {File("in.bas", kProgram), File("out.bas", kOld)},
     {"in.bas", "out.bas", "--deps=in.bas"}, 2, "", {File("in.bas", kProgram), File("out.bas", kOld)},
     "velprep: --deps=in.bas: the dependency file would take the place of the input file\n"},
    {"the dependency file named as the map", {File("in.bas", kProgram)},
     {"in.bas", "out.bas", "--map=run.map", "--deps=./run.map"}, 2, "", {File("in.bas", kProgram)},
     "velprep: --deps=./run.map: the dependency file would take the place of the map\n"},
    {"a dependency file in a missing folder", {File("in.bas", kProgram)},
     {"in.bas", "out.bas", "--deps=nodir/out.d"}, 2, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", kProgramOut)},
     "velprep: nodir/out.d: Could not be written!\nvelprep: nodir/out.d: No such file or directory\n"},
    {"an include of the dependency file", {File("in.bas", "#include \"out.d\"\n  PRINT 1\n"), File("out.d", kOld)},
     {"in.bas", "out.bas", "--directives", "--deps=out.d"}, 1, "Reading File...\nWriting Output File...\nTotal Errors:  0\n",
     {File("in.bas", "#include \"out.d\"\n  PRINT 1\n"), File("out.bas", "100 PRINT 1\r\n"),
      File("out.d", "out.bas: in.bas\n")},
     "in.bas:1:1: error: \"out.d\": out.d is the dependency file of this run\n"},
};
// clang-format on

TEST(Driver, SourceMap) {
  for (const Case& c : kMapCases) Check(c);
}

// The map, the log and the dependency file of one run are each put in place of the old one.
TEST(Driver, MapLogAndDependencyFileOfOneRun) {
  TempDir dir;
  for (const char* name : {"out.bas", "out.map", "out.sarif", "out.d"}) WriteFileBytes(dir.File(name), kOld);
  WriteFileBytes(dir.File("in.bas"), kProgram);
  const BinaryRun run =
      RunVelprepBinary({"in.bas", "out.bas", "--map=out.map", "--sarif=out.sarif", "--deps=out.d"}, dir.path());
  EXPECT_EQ(0, run.exitStatus) << run.errors;
  EXPECT_EQ("", run.errors);
  EXPECT_EQ(kProgramOut, ReadFileBytes(dir.File("out.bas")));
  EXPECT_EQ(kProgramMap, ReadFileBytes(dir.File("out.map")));
  EXPECT_EQ("out.bas: in.bas\n", ReadFileBytes(dir.File("out.d")));
  EXPECT_NE(std::string::npos, ReadFileBytes(dir.File("out.sarif")).find("\"version\": \"2.1.0\""));
}

// --warn and --stats add to standard error and behind the total; the console lines, the
// output file and the exit status stay as they are, unless --warn=error is given.
const std::string kUnreplaced = "START:\n  INPUT K\n  IF K = 0 THEN START\n  GOTO START\n";
const std::string kUnreplacedOut = "100 INPUT K\r\n110 IF K = 0 THEN START\r\n120 GOTO 100\r\n";
const std::string kUnreplacedWarning =
    "in.bas:3:17: warning: label START after THEN is not replaced by a line number; write XX in front of it "
    "[-Wunreplaced]\n";

// Four statements of 400,000 letters (the output's buffer takes them, a few at a time)
// and one of 1,100,000 (more than the buffer holds, written at once), and their output.
const std::vector<std::string> kLongTexts = {"PRINT " + Repeat('A', 400000), "PRINT " + Repeat('A', 400000),
                                             "PRINT " + Repeat('A', 400000), "PRINT " + Repeat('A', 1100000)};
std::string LongTextsOutput() {
  std::string output;
  for (std::size_t i = 0; i < kLongTexts.size(); ++i) {
    output.append(std::to_string(100 + 10 * i)).append(" ").append(kLongTexts[i]).append("\r\n");
    output.append("**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # ").append(std::to_string(i + 1));
    output.append("\n");
  }
  return output;
}

// 400 labels of 100 characters that nothing refers to: more than 64 KiB of warnings.
std::string UnusedLabel(std::size_t i) {
  const std::string number = std::to_string(1000 + i);
  return "L" + number + Repeat('Q', 100 - 1 - number.size());
}
std::string UnusedLabelsSource() {
  std::string source;
  for (std::size_t i = 0; i < 400; ++i)
    source.append(UnusedLabel(i)).append(": PRINT ").append(std::to_string(i)).append("\n");
  return source;
}
std::string UnusedLabelsOutput() {
  std::string output;
  for (std::size_t i = 0; i < 400; ++i) {
    output.append(std::to_string(100 + 10 * i)).append(" PRINT ").append(std::to_string(i)).append("\r\n");
  }
  return output;
}
std::string UnusedLabelsWarnings() {
  std::string warnings;
  for (std::size_t i = 0; i < 400; ++i) {
    warnings.append("in.bas:").append(std::to_string(i + 1)).append(":1: warning: label ").append(UnusedLabel(i));
    warnings.append(" is defined but nothing refers to it [-Wunused-label]\n");
  }
  return warnings;
}

// clang-format off
const Case kWarnCases[] = {
    {"a clean program warns of nothing", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--warn"}, 0, kCleanConsole,
     {File("in.bas", kProgram), File("out.bas", kProgramOut)}},
    {"a warning leaves the status alone", {File("in.bas", kUnreplaced)}, {"in.bas", "out.bas", "--warn"}, 0,
     kCleanConsole, {File("in.bas", kUnreplaced), File("out.bas", kUnreplacedOut)}, kUnreplacedWarning},
    {"on by default, on standard error only", {File("in.bas", kUnreplaced)}, {"in.bas", "out.bas"}, 0,
     kCleanConsole, {File("in.bas", kUnreplaced), File("out.bas", kUnreplacedOut)}, kUnreplacedWarning},
    {"--warn=none says nothing", {File("in.bas", kUnreplaced)}, {"in.bas", "out.bas", "--warn=none"}, 0,
     kCleanConsole, {File("in.bas", kUnreplaced), File("out.bas", kUnreplacedOut)}},
    {"--warn=error makes it count", {File("in.bas", kUnreplaced)}, {"in.bas", "out.bas", "--warn=error"}, 1,
     kCleanConsole, {File("in.bas", kUnreplaced), File("out.bas", kUnreplacedOut)},
     "in.bas:3:17: error: label START after THEN is not replaced by a line number; write XX in front of it "
     "[-Werror=unreplaced]\n"},
    {"--warn=no-unreplaced leaves it out", {File("in.bas", kUnreplaced)},
     {"in.bas", "out.bas", "--warn=error", "--warn=no-unreplaced"}, 0, kCleanConsole,
     {File("in.bas", kUnreplaced), File("out.bas", kUnreplacedOut)}},
    {"errors in the editors' form too", {File("in.bas", "  GOTO NOWHERE\n")}, {"in.bas", "out.bas", "--warn"}, 1,
     "Reading File...\nWriting Output File...\n**Error**  Label Not Found!  Input File Line # 1\nTotal Errors:  1\n",
     {File("in.bas", "  GOTO NOWHERE\n"),
      File("out.bas", "100 GOTO NOWHERE\r\n**Error**  Label Not Found!  Input File Line # 1\n")},
     "in.bas:1:8: error: Label Not Found: NOWHERE\n"},
    {"the budget behind the total", {File("in.bas", kProgram)}, {"in.bas", "out.bas", "--stats"}, 0,
     kCleanConsole +
         "Statements                 2 of    600\n"
         "Highest line number      110 of  30000\n"
         "Longest line              12 of    160\n"
         "Output bytes              27 of  30000\n"
         "Labels defined             1\n"
         "Labels referenced          1\n",
     {File("in.bas", kProgram), File("out.bas", kProgramOut)}},
    {"the budget of an empty program", {File("in.bas", "")}, {"in.bas", "out.bas", "--stats"}, 0,
     kCleanConsole +
         "Statements                 0 of    600\n"
         "Highest line number        0 of  30000\n"
         "Longest line               0 of    160\n"
         "Output bytes               0 of  30000\n"
         "Labels defined             0\n"
         "Labels referenced          0\n",
     {File("in.bas", ""), File("out.bas", "")}},
    // 3 x (400,000 + 12) + 1,100,000 + 12 bytes of statements, and 4 x 69 of diagnostics.
    {"the budget of an output of more than 1 MiB, through the buffer and around it",
     {File("in.bas", SourceOf(kLongTexts))}, {"in.bas", "out.bas", "--stats"}, 1,
     "Reading File...\nWriting Output File...\n"
     "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"
     "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 2\n"
     "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 3\n"
     "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 4\n"
     "**Error** Maximum Output File Size Reached(30000 Bytes)!\n"
     "Total Errors:  5\n"
     "Statements                 4 of    600\n"
     "Highest line number      130 of  30000\n"
     "Longest line         1100010 of    160  over the limit\n"
     "Output bytes         2300324 of  30000  over the limit\n"
     "Labels defined             0\n"
     "Labels referenced          0\n",
     {File("in.bas", SourceOf(kLongTexts)), File("out.bas", LongTextsOutput())}},
    // Warnings at one place keep the order in which they were found.
    {"two warnings at one place", {File("in.bas", "END: PRINT 1\n")}, {"in.bas", "out.bas", "--warn"}, 0,
     kCleanConsole, {File("in.bas", "END: PRINT 1\n"), File("out.bas", "100 PRINT 1\r\n")},
     "in.bas:1:1: warning: label END is spelled like a BASIC keyword; if the statement END was meant, write a blank "
     "in front of its colon, else rename the label [-Wlabel-is-keyword]\n"
     "in.bas:1:1: warning: label END is defined but nothing refers to it [-Wunused-label]\n"},
    // Labels spelled like keywords are found as they are read, labels nothing refers to
    // at the end: at each place the two lists tie, and the one found first goes first.
    {"two warnings at each of two places, found apart", {File("in.bas", "END: PRINT 1\nCLS: PRINT 2\n")},
     {"in.bas", "out.bas", "--warn"}, 0, kCleanConsole,
     {File("in.bas", "END: PRINT 1\nCLS: PRINT 2\n"), File("out.bas", "100 PRINT 1\r\n110 PRINT 2\r\n")},
     "in.bas:1:1: warning: label END is spelled like a BASIC keyword; if the statement END was meant, write a blank "
     "in front of its colon, else rename the label [-Wlabel-is-keyword]\n"
     "in.bas:1:1: warning: label END is defined but nothing refers to it [-Wunused-label]\n"
     "in.bas:2:1: warning: label CLS is spelled like a BASIC keyword; if the statement CLS was meant, write a blank "
     "in front of its colon, else rename the label [-Wlabel-is-keyword]\n"
     "in.bas:2:1: warning: label CLS is defined but nothing refers to it [-Wunused-label]\n"},
    {"more than 64 KiB of warnings, each once", {File("in.bas", UnusedLabelsSource())},
     {"in.bas", "out.bas", "--warn"}, 0, kCleanConsole,
     {File("in.bas", UnusedLabelsSource()), File("out.bas", UnusedLabelsOutput())}, UnusedLabelsWarnings()},
};
// clang-format on

TEST(Driver, WarningsAndBudget) {
  for (const Case& c : kWarnCases) Check(c);
}

// A refused reference is placed at its own keyword's label (or keyword) and named by it,
// also where the text at that place in front of the earlier keywords' replacements reads
// as another keyword's reference: a GOTO label longer than its number moves a later GOSUB
// or XX onto the place of an earlier GOTO, and a run of X holds a marker at more than one
// place. The output file is the one a run without --warn writes.
TEST(Driver, WarningsPlaceEachRefusedReferenceAtItsKeyword) {
  struct PlaceCase {
    std::string what;
    std::string source;
    std::string wantErrors;
  };
  const PlaceCase kCases[] = {
      {"a GOSUB label where a GOTO one stood before the replacement",
       "LONGLABELNAM: PRINT 1\nGOTO LONGLABELNAM:GOTO NF:GOSUB NF\n",
       "in.bas:2:24: error: Label Not Found: NF\n"
       "in.bas:2:33: error: Label Not Found: NF\n"},
      {"no label after GOSUB where a GOTO stood before the replacement",
       "LONGLABELN: PRINT 1\nGOTO LONGLABELN:GOTO X:GOSUB\n",
       "in.bas:2:22: error: Label Not Found: X\n"
       "in.bas:2:24: error: No Label after GOSUB\n"},
      {"no label after XX where a GOTO stood before the replacement",
       "LONGLABELN: PRINT 1\nGOTO LONGLABELN:GOTO X:XX\n",
       "in.bas:2:22: error: Label Not Found: X\n"
       "in.bas:2:24: error: No Label after XX\n"},
      {"GOTO inside a GOSUB label", "A: PRINT 1\nGOSUB GOTOX:GOTO A\n",
       "in.bas:2:7: warning: GOTO inside the word GOTOX:GOTO: no label after it was found [-Win-name]\n"
       "in.bas:2:7: error: Label Not Found: GOTOX\n"
       "in.bas:2:11: error: Label Not Found: X\n"},
      {"GOTO behind a marker", "A: PRINT 1\nXXGOTO X:GOTO A\n",
       "in.bas:2:1: warning: XX inside the word XXGOTO: the marker was deleted, and no label after it was found "
       "[-Win-name]\n"
       "in.bas:2:3: warning: GOTO inside the word XXGOTO: no label after it was found [-Win-name]\n"
       "in.bas:2:4: error: Label Not Found: OTO\n"
       "in.bas:2:8: error: Label Not Found: X\n"},
      {"the first two of three X are the marker", "A: PRINT 1\nMAXXX = 5:GOTO A\n",
       "in.bas:2:3: warning: XX inside the word MAXXX: the marker was deleted, and no label after it was found "
       "[-Win-name]\n"
       "in.bas:2:7: error: Label Not Found: no label follows XX\n"},
      {"three X in a string", "A: PRINT 1\nPRINT \"XXXABC\":GOTO A\n",
       "in.bas:2:8: warning: XX inside a string literal: the marker was deleted, and no label after it was found "
       "[-Win-string]\n"
       "in.bas:2:11: error: Label Not Found: ABC\n"},
      // The places the language server gives too (its feature table has these programs).
      {"a label not found behind eight blanks and GOSUB", "A: PRINT\n        GOSUB XGOTOA\n",
       "in.bas:2:15: error: Label Not Found: XGOTO100\n"
       "in.bas:2:16: warning: GOTO inside the word XGOTOA: the label A after it was replaced by 100 [-Win-name]\n"},
      {"a line too long, from its statement on", "  PRINT \"" + std::string(160, 'y') + "\"\n",
       "in.bas:1:3: error: Maximum Char. Per Line(160) Reached\n"},
      {"a line too long behind its label", "B: PRINT \"" + std::string(160, 'y') + "\" : GOTO B\n",
       "in.bas:1:4: error: Maximum Char. Per Line(160) Reached\n"},
      {"no label after XX before a letter of two bytes, placed at the letter's first byte",
       "A: PRINT\nPRINT 1:XX\xC3\xA9:GOTO A\n",
       "in.bas:2:9: warning: XX inside the word 1:XX\xC3\xA9:GOTO: the marker was deleted, and no label after it was "
       "found [-Win-name]\n"
       "in.bas:2:11: error: Label Not Found: no label follows XX\n"},
  };
  for (const PlaceCase& c : kCases) {
    SCOPED_TRACE(c.what);
    TempDir plain;
    TempDir warned;
    WriteFileBytes(plain.path() + "/in.bas", c.source);
    WriteFileBytes(warned.path() + "/in.bas", c.source);
    const BinaryRun without = RunVelprepBinary({"in.bas", "out.bas"}, plain.path());
    const BinaryRun with = RunVelprepBinary({"in.bas", "out.bas", "--warn"}, warned.path());
    EXPECT_EQ(c.wantErrors, testing::WithoutCaretLines(with.errors));
    EXPECT_EQ(without.console, with.console);
    EXPECT_EQ(without.exitStatus, with.exitStatus);
    EXPECT_EQ(ReadFileBytes(plain.path() + "/out.bas"), ReadFileBytes(warned.path() + "/out.bas"));
  }
}

}  // namespace
}  // namespace velprep
