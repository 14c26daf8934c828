// Programs of many files, through the real binary: #include with its look-up, #define and
// #undef, the conditional branches and #error, and every directive fault, each with the
// exact output bytes, the located line on standard error and the exit status.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "support/test_support.h"

namespace velprep {
namespace {

using testing::ReadFileBytes;
using testing::RunVelprepBinary;
using testing::TempDir;
using testing::WriteFileBytes;

// Each Case goes through one path: its files are laid out in a temporary folder of its own, the
// binary is run there on main.bas with out.bas as the output, and the status, the output bytes and
// standard error are compared whole. The tests behind the table build their input in code because
// it is too large for a literal or needs something other than plain files, such as a FIFO or a
// file of /proc. No test leaves anything for the next one, so cases can be added, removed or
// reordered freely. Relative names in the expected messages hold because the programs name their
// files relative to the run's folder.
struct Case {
  // Goes into the failure trace. The cases share a single loop and one test name, so this text is
  // what tells which of them failed.
  const char* what;
  // The files of the program, main.bas first; a name ending in "/" is a folder.
  std::vector<std::pair<std::string, std::string>> files;
  // Put behind the two file names in this order, which matters for --include-dir and --define.
  // Cases that give only one of these two options, without --directives, still expect their #
  // lines to be carried out. A case with no options expects "#include" to come out as an ordinary
  // numbered statement.
  std::vector<std::string> options;
  // Statement lines end in "\r\n", but a diagnostic written behind its statement ends in "\n"
  // alone, so a new case has to keep the two apart. Directive lines give no output line and use up
  // no number: "#include" of a one-line file followed by one statement gives 100 and 110.
  std::string output;  // the output file's bytes
  // Compared unfiltered, so the order of the messages counts too. A missing label is listed here
  // only in cases with --warn; without it the text appears in the output and this stays empty. The
  // cases that expect such located messages also pass --caret=no, which keeps the expected text to
  // one line for each message.
  std::string errors;  // standard error
  // 0 for a run that reported nothing, 1 when anything was reported. The status can be the only
  // sign of a diagnostic: the file included twice with a label in it expects a normal output and
  // empty standard error, and only the 1 shows that the duplicate was noticed.
  int status;
};

const std::string kClean = "Reading File...\nWriting Output File...\nTotal Errors:  0\n";

// clang-format off
const Case kCases[] = {
    {"an included file's lines stand in place of the directive, one label table for all",
     {{"main.bas", "START:\n  GOSUB BEEP\n#include \"lib/beep.bas\"\n  GOTO START\n"},
      {"lib/beep.bas", "BEEP:\n  PRINT CHR$(7): GOTO START2\nSTART2: RETURN\n"}},
     {"--directives"},
     "100 GOSUB 110\r\n110 PRINT CHR$(7): GOTO 120\r\n120 RETURN\r\n130 GOTO 100\r\n", "", 0},
    {"a label on the first line of an included file, an #include on the first line of a file",
     {{"main.bas", "#include \"a.bas\"\nGOTO FIRST\n"}, {"a.bas", "#include \"b.bas\"\n"},
      {"b.bas", "FIRST: PRINT 1\n"}},
     {"--directives"}, "100 PRINT 1\r\n110 GOTO 100\r\n", "", 0},
    {"an #include inside a remark or behind a label is no directive",
     {{"main.bas", "PRINT 1: REM #include \"x.bas\"\nLOOP: #include \"x.bas\"\n"}, {"x.bas", "PRINT 2\n"}},
     {"--directives", "-R"}, "100 PRINT 1: REM #include \"x.bas\"\r\n110 #include \"x.bas\"\r\n", "", 0},
    {"directive words in any letter case, blanks and tabs in front",
     {{"main.bas", " \t#INCLUDE \"x.bas\"\n#IfDef NOPE\nPRINT 0\n  #Endif\n"}, {"x.bas", "PRINT 2\n"}},
     {"--directives"}, "100 PRINT 2\r\n", "", 0},
    {"a relative name is looked up beside the including file, then in each --include-dir in order",
     {{"main.bas", "#include \"sub/a.bas\"\n"}, {"sub/a.bas", "#include \"b.bas\"\n"},
      {"sub/b.bas", "PRINT \"SUB\"\n"}, {"one/c.bas", "PRINT \"ONE\"\n"}, {"two/c.bas", "PRINT \"TWO\"\n"},
      {"two/d.bas", "PRINT \"D\"\n"}, {"sub/x.bas", "#include \"c.bas\"\n#include \"d.bas\"\n"}},
     {"--include-dir=one", "--include-dir=two"}, "100 PRINT \"SUB\"\r\n", "", 0},
    {"include folders in the order given",
     {{"main.bas", "#include \"c.bas\"\n#include \"d.bas\"\n"}, {"one/c.bas", "PRINT \"ONE\"\n"},
      {"two/c.bas", "PRINT \"TWO\"\n"}, {"two/d.bas", "PRINT \"D\"\n"}},
     {"--include-dir=one", "--include-dir=two/"}, "100 PRINT \"ONE\"\r\n110 PRINT \"D\"\r\n", "", 0},
    {"a file not found names every folder tried; the run goes on",
     {{"main.bas", "PRINT 1\n#include \"gone.bas\"\nPRINT 2\n"}, {"inc/", ""}},
     {"--include-dir=inc", "--include-dir=inc2"}, "100 PRINT 1\r\n110 PRINT 2\r\n",
     "main.bas:2:1: error: \"gone.bas\" not found; looked in ./, inc/, inc2/\n", 1},
    {"the refusals of a file found beside an included file or in an include folder, one that is a file too",
     {{"main.bas", "#include \"sub/a.bas\"\nPRINT 9\n"},
      {"sub/a.bas", "#include \"lib\"\n#include \"../top.bas\"\n#include \"../out.bas\"\n#include \"c.bas\"\n"
                    "#include \"gone.bas\"\n"},
      {"sub/lib/", ""}, {"top.bas", "PRINT \"TOP\"\n"}, {"out.bas", "OLD\n"}, {"two/c.bas", "PRINT \"C\"\n"},
      {"plain.txt", "x"}},
     {"--include-dir=plain.txt", "--include-dir=two"}, "100 PRINT \"TOP\"\r\n110 PRINT \"C\"\r\n120 PRINT 9\r\n",
     "sub/a.bas:1:1: error: \"lib\": sub/lib is a folder\n"
     "sub/a.bas:3:1: error: \"../out.bas\": sub/../out.bas is the output file of this run\n"
     "sub/a.bas:5:1: error: \"gone.bas\" not found; looked in sub/, plain.txt/, two/\n", 1},
    {"a cycle names the chain of files",
     {{"main.bas", "#include \"a.bas\"\n"}, {"a.bas", "PRINT 1\n  #include \"b.bas\"\n"},
      {"b.bas", "#include \"main.bas\"\nPRINT 2\n"}},
     {"--directives"}, "100 PRINT 1\r\n110 PRINT 2\r\n",
     "b.bas:1:1: error: #include \"main.bas\" is a cycle: main.bas -> a.bas -> b.bas -> main.bas\n", 1},
    {"a file that includes itself",
     {{"main.bas", "#include \"main.bas\"\nPRINT 1\n"}}, {"--directives"}, "100 PRINT 1\r\n",
     "main.bas:1:1: error: #include \"main.bas\" is a cycle: main.bas -> main.bas\n", 1},
    {"the output file and the map are never read",
     {{"main.bas", "#include \"out.bas\"\n#include \"map.txt\"\nPRINT 1\n"}, {"out.bas", "OLD\n"}, {"map.txt", ""}},
     {"--directives", "--map=map.txt"}, "100 PRINT 1\r\n",
     "main.bas:1:1: error: \"out.bas\": out.bas is the output file of this run\n"
     "main.bas:2:1: error: \"map.txt\": map.txt is the map of this run\n", 1},
    {"a folder is refused",
     {{"main.bas", "#include \"lib\"\nPRINT 1\n"}, {"lib/", ""}}, {"--directives"}, "100 PRINT 1\r\n",
     "main.bas:1:1: error: \"lib\": lib is a folder\n", 1},
    {"a binary file is read as text, as the input is",
     {{"main.bas", "#include \"bin.dat\"\n"}, {"bin.dat", "PRINT \"\x01\xff\"\r\nX\x1aPRINT 9\n"}},
     {"--directives"}, "100 PRINT \"\x01\xff\"\r\n110 X\r\n", "", 0},
    {"a byte order mark in front of an included file is passed over",
     {{"main.bas", "#include \"a.bas\"\nGOTO A\n"}, {"a.bas", "\xEF\xBB\xBF" "A: PRINT 1\n"}},
     {"--directives"}, "100 PRINT 1\r\n110 GOTO 100\r\n", "", 0},
    {"a file included twice: its labels are duplicates",
     {{"main.bas", "#include \"a.bas\"\n#include \"a.bas\"\n"}, {"a.bas", "A: PRINT 1\n"}},
     {"--directives"}, "100 PRINT 1\r\n110 PRINT 1\r\n", "", 1},
    {"#include guards",
     {{"main.bas", "#include \"a.bas\"\n#include \"a.bas\"\nGOSUB A\n"},
      {"a.bas", "#ifndef A_BAS\n#define A_BAS\nA: RETURN\n#endif\n"}},
     {"--directives"}, "100 RETURN\r\n110 GOSUB 100\r\n", "", 0},
    {"a file guarded but for a line behind its #endif, or with an #else, is read again; so is one whose guard was undefined",
     {{"main.bas", "#include \"a.bas\"\n#include \"a.bas\"\n#include \"b.bas\"\n#include \"b.bas\"\n"
                   "#include \"c.bas\"\n#undef C\n#include \"c.bas\"\n#include \"c.bas\"\n"},
      {"a.bas", "#ifndef A\n#define A\nPRINT 1\n#endif\nPRINT 2\n"},
      {"b.bas", "\n#ifndef B\n#define B\nPRINT 3\n#else\nPRINT 4\n#endif\n\n"},
      {"c.bas", "#ifndef C\n#define C\nPRINT 5\n#endif\n"}},
     {"--directives"},
     "100 PRINT 1\r\n110 PRINT 2\r\n120 PRINT 2\r\n130 PRINT 3\r\n140 PRINT 4\r\n150 PRINT 5\r\n160 PRINT 5\r\n", "", 0},
    {"#define replaces whole words, letter case ignored, not in quotes, remarks or labels, not again",
     {{"main.bas", "#define X Y+1\n#define Y 7\nX: PRINT X, \"X\", XY1, x: REM X\nPRINT Y\n"}},
     {"--directives", "-R"}, "100 PRINT Y+1, \"X\", XY1, Y+1: REM X\r\n110 PRINT 7\r\n", "", 0},
    {"references in a name's text are replaced like any other; #undef ends a name",
     {{"main.bas", "#define JUMP GOTO DONE\nJUMP\n#undef JUMP\nJUMP\nDONE: END\n"}},
     {"--directives"}, "100 GOTO 120\r\n110 JUMP\r\n120 END\r\n", "", 0},
    {"--define before the first line, a second definition replaces the first",
     {{"main.bas", "PRINT N, M\n#define N 2\nPRINT N\n#ifdef M\nPRINT \"M\"\n#endif\n"}},
     {"--define=N=1", "--define=M"}, "100 PRINT 1,\r\n110 PRINT 2\r\n120 PRINT \"M\"\r\n", "", 0},
    {"a name's text that makes a line too long gives the line-length diagnostic, placed at the statement",
     {{"main.bas", "#define LONG " + std::string(151, 'A') + "\n  PRINT LONG\n"}},
     {"--directives", "--warn", "--caret=no"},
     "100 PRINT " + std::string(151, 'A') + "\r\n**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 2\n",
     "main.bas:2:3: error: Maximum Char. Per Line(160) Reached\n", 1},
    {"#ifdef, #ifndef and #else nest; a branch not taken is skipped whole, its directives too",
     {{"main.bas", "#define A\n#ifdef A\n#ifndef A\nPRINT 1\n#else\nPRINT 2\n#endif\n#else\n#error no\n#include \"x\"\n"
                   "#bogus\nPRINT 3\n#endif\n#ifndef B\nPRINT 4\n#endif\n"}},
     {"--directives"}, "100 PRINT 2\r\n110 PRINT 4\r\n", "", 0},
    {"skipped and directive lines count in their file",
     {{"main.bas", "#ifdef NOPE\nA\nB\n#endif\nGOTO NOWHERE\n"}}, {"--directives"},
     "100 GOTO NOWHERE\r\n**Error**  Label Not Found!  Input File Line # 5\n", "", 1},
    {"every unbalanced form is an error at its line",
     {{"main.bas", "#else\n#endif\n#ifdef A\n#else\n#else\n#endif\n#ifndef B\nPRINT 1\n"}},
     {"--directives"}, "100 PRINT 1\r\n",
     "main.bas:1:1: error: #else without #ifdef\nmain.bas:2:1: error: #endif without #ifdef\n"
     "main.bas:5:1: error: #else after #else\nmain.bas:7:1: error: #ifndef without #endif\n", 1},
    {"a missing #endif at the end of an included file closes there",
     {{"main.bas", "#include \"a.bas\"\nPRINT 2\n#endif\n"}, {"a.bas", "#ifdef X\nPRINT 1\n"}},
     {"--directives"}, "100 PRINT 2\r\n",
     "a.bas:1:1: error: #ifdef without #endif\nmain.bas:3:1: error: #endif without #ifdef\n", 1},
    {"a directive word is known in any letter case and only whole: a word one letter longer or shorter is unknown",
     {{"main.bas", "#DEFINE A 1\n#Define b 2\n#defines C 3\n#defin D\n#IFNDEF Z\nPRINT A, B\n#Else\nPRINT 0\n#ENDIF\n"
                   "#Undef a\n#undefs B\n#elsewhere\n#endifs\n#ERRORS x\n#inc \"a\"\nPRINT A, b\n"}},
     {"--directives"}, "100 PRINT 1, 2\r\n110 PRINT A, 2\r\n",
     "main.bas:3:1: error: unknown directive #defines\nmain.bas:4:1: error: unknown directive #defin\n"
     "main.bas:11:1: error: unknown directive #undefs\nmain.bas:12:1: error: unknown directive #elsewhere\n"
     "main.bas:13:1: error: unknown directive #endifs\nmain.bas:14:1: error: unknown directive #ERRORS\n"
     "main.bas:15:1: error: unknown directive #inc\n", 1},
    {"#error in a branch taken, unknown words and bad forms",
     {{"main.bas", "  #error Build for a target: --define=C64\n#error\n#pragma once\n#\n#includex \"a\"\n"
                   "#include a.bas\n#define 9A\n#ifdef\n#endif\n#undef A B\n#endif now\nPRINT 1\n"}},
     {"--directives"}, "100 PRINT 1\r\n",
     "main.bas:1:3: error: Build for a target: --define=C64\nmain.bas:2:1: error: #error\n"
     "main.bas:3:1: error: unknown directive #pragma\nmain.bas:4:1: error: # is not followed by a directive\n"
     "main.bas:5:1: error: unknown directive #includex\n"
     "main.bas:6:1: error: #include expects a file name in double quotes\n"
     "main.bas:7:1: error: #define expects a name of letters, digits and underscores\n"
     "main.bas:8:1: error: #ifdef expects one name of letters, digits and underscores\n"
     "main.bas:10:1: error: #undef expects one name of letters, digits and underscores\n"
     "main.bas:11:1: error: #endif without #ifdef\n", 1},
    {"the places of a statement whose names were replaced: inside a name's text, the name's place",
     {{"main.bas", "#define JUMP GOTO NOWHERE\n#define LONGNAME X\n  PRINT LONGNAME: JUMP: GOTO THERE\n"
                   "  LONGNAME = 1 : GOSUB\n"}},
     {"--directives", "--warn", "--caret=no"},
     "100 PRINT X: GOTO NOWHERE: GOTO THERE\r\n**Error**  Label Not Found!  Input File Line # 3\n"
     "**Error**  Label Not Found!  Input File Line # 3\n110 X = 1 : GOSUB\r\n"
     "**Error**  No Label!  Input File Line # 4\n",
     "main.bas:3:19: error: Label Not Found: NOWHERE\nmain.bas:3:30: error: Label Not Found: THERE\n"
     "main.bas:4:18: error: No Label after GOSUB\n", 1},
    {"under -W an included file gives its lines and no empty line behind its last line feed",
     {{"main.bas", "PRINT 0\n#include \"a.bas\"\n#include \"b.bas\"\n#include \"empty.bas\"\nPRINT 3\n"},
      {"a.bas", "PRINT 1\n\n"}, {"b.bas", "PRINT 2"}, {"empty.bas", ""}},
     {"--directives", "-W"}, "100 PRINT 0\r\n110 PRINT 1\r\n0 \r\n120 PRINT 2\r\n130 PRINT 3\r\n0 \r\n", "", 0},
    {"without directives a # line is a statement",
     {{"main.bas", "#include \"a.bas\"\n"}, {"a.bas", "PRINT 1\n"}}, {}, "100 #include \"a.bas\"\r\n", "", 0},
};
// clang-format on

void WriteTree(const TempDir& dir, const std::vector<std::pair<std::string, std::string>>& files) {
  // For "lib/beep.bas" the first slash is at index 3, so "lib" is made before the file is written
  // into it. The result of mkdir is ignored on purpose: "two/c.bas" and "two/d.bas" both ask for
  // "two", and the second call fails because the folder is already there. Names must be relative
  // and not empty, as back() below needs a last character.
  for (const auto& [name, bytes] : files) {
    // Every folder on the way, then the file (or the folder itself).
    for (std::size_t slash = name.find('/'); slash != std::string::npos; slash = name.find('/', slash + 1)) {
      ::mkdir(dir.File(name.substr(0, slash)).c_str(), 0755);
    }
    // For "inc/" the loop above has already made the folder, and there is no file to write; the
    // bytes given with such a name are not used.
    if (name.back() != '/') WriteFileBytes(dir.File(name), bytes);
  }
}

// The console text is not looked at here, so a diagnostic that goes only there has to be caught
// through the exit status.
TEST(DirectivesTest, Table) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    // Made inside the loop, so that each case starts from an empty folder. A shared one would let
    // a file of an earlier case satisfy an #include that is expected to fail.
    TempDir dir;
    WriteTree(dir, c.files);
    // The input and output names come first because the binary takes options only behind them.
    // Cases rely on the fixed name out.bas, for example the one that includes the output file and
    // expects to be refused.
    std::vector<std::string> args = {"main.bas", "out.bas"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const testing::BinaryRun run = RunVelprepBinary(args, dir.path());
    // EXPECT rather than ASSERT: a wrong status does not hide the differences in output and
    // errors, and the remaining cases still run.
    EXPECT_EQ(run.exitStatus, c.status);
    EXPECT_EQ(ReadFileBytes(dir.File("out.bas")), c.output);
    EXPECT_EQ(run.errors, c.errors);
  }
}

// Many names, so that their table grows several times: each found in any letter case, a
// second definition in force, an undefined one gone, and one defined again after that.
TEST(DirectivesTest, ManyNamesStayApart) {
  TempDir dir;
  std::string program;
  // Defines N0 to N2999, each with its own number as its text. Should a look-up land on a
  // neighbour's entry, the wrong number in the output would show which entry it was.
  for (int i = 0; i < 3000; ++i) {
    std::string n = std::to_string(i);
    program.append("#define N").append(n).append(" ").append(n).append("\n");
  }
  // These lines change entries that are already in the full table: N7 gets a second text, N5 is
  // removed for good, and N6 is removed and then defined anew. The order of the two N6 lines
  // matters, since the other way round N6 would end up undefined.
  program.append("#define N7 SEVEN\n#undef N5\n#undef N6\n#define N6 SIX\n");
  // Mixes both letter cases and takes names from the start, middle and end of the range. N3000 was
  // never defined, although N300 was, so it also shows that a name is not matched as the beginning
  // of a longer word.
  program.append("PRINT N0, n5, N6, N7, N2999, n1500, N3000\n");
  WriteFileBytes(dir.File("main.bas"), program);
  const testing::BinaryRun run = RunVelprepBinary({"main.bas", "out.bas", "--directives"}, dir.path());
  EXPECT_EQ(run.exitStatus, 0);
  // n5 comes out in the letter case it was written in, because an undefined name is left
  // untouched. The single statement has number 100 although more than 3000 directive lines stand
  // in front of it.
  EXPECT_EQ(ReadFileBytes(dir.File("out.bas")), "100 PRINT 0, n5, SIX, SEVEN, 2999, 1500, N3000\r\n");
}

// A chain of 10,000 files, each including the next: an error at the depth limit, no
// crash, and the lines read up to there kept.
std::string ChainFile(int n) {
  // ChainFile(1) is "f1.bas". The number has no leading zeros, and the expected error text depends
  // on that spelling.
  std::string name = "f";
  name.append(std::to_string(n)).append(".bas");
  return name;
}

TEST(DirectivesTest, DeepNestingStopsAtTheLimit) {
  TempDir dir;
  constexpr int kFiles = 10000;
  // PRINT 9 stands behind the #include to show that reading returns to main.bas once the chain has
  // been cut off.
  WriteFileBytes(dir.File("main.bas"), "PRINT 0\n#include \"f1.bas\"\nPRINT 9\n");
  // Writes f1.bas to f9999.bas, each holding nothing but the #include of its successor. The last
  // file is written separately below, as it has no successor to name.
  for (int i = 1; i < kFiles; ++i) {
    std::string include = "#include \"";
    include.append(ChainFile(i + 1)).append("\"\n");
    WriteFileBytes(dir.File(ChainFile(i)), include);
  }
  // This statement must not reach the output. If PRINT 1 appeared there, the chain would have been
  // followed to its end.
  WriteFileBytes(dir.File(ChainFile(kFiles)), "PRINT 1\n");
  const testing::BinaryRun run = RunVelprepBinary({"main.bas", "out.bas", "--directives"}, dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(ReadFileBytes(dir.File("out.bas")), "100 PRINT 0\r\n110 PRINT 9\r\n");
  EXPECT_EQ(run.errors, "f200.bas:1:1: error: #include \"f201.bas\" nests deeper than 200 files\n");
}

// A FIFO without a writer is refused at once, never waited on.
TEST(DirectivesTest, FifoIsRefusedWithoutWaiting) {
  TempDir dir;
  // ASSERT, because without the FIFO the run would report a file that was not found, and the
  // comparison below would fail for a misleading reason. Opening a FIFO for reading normally
  // blocks until a writer appears, and nothing here ever opens it for writing, so a binary that
  // simply opened it would hang this test.
  ASSERT_EQ(::mkfifo(dir.File("pipe.bas").c_str(), 0600), 0);
  // The same beside an included file in a folder, which is looked up in that folder.
  ASSERT_EQ(::mkdir(dir.File("sub").c_str(), 0755), 0);
  ASSERT_EQ(::mkfifo(dir.File("sub/pipe.bas").c_str(), 0600), 0);
  WriteFileBytes(dir.File("sub/a.bas"), "#include \"pipe.bas\"\n");
  // The statement between the two refused includes shows that the run goes on after the first one.
  // It is the only one left, and so it gets number 100.
  WriteFileBytes(dir.File("main.bas"), "#include \"pipe.bas\"\nPRINT 1\n#include \"sub/a.bas\"\n");
  const testing::BinaryRun run = RunVelprepBinary({"main.bas", "out.bas", "--directives"}, dir.path());
  EXPECT_EQ(run.exitStatus, 1);
  EXPECT_EQ(ReadFileBytes(dir.File("out.bas")), "100 PRINT 1\r\n");
  // The quoted part is the name as written in the directive, and the part behind the colon is the
  // path it was found under. Both directives say "pipe.bas", but the second is resolved beside
  // sub/a.bas and is reported as sub/pipe.bas.
  EXPECT_EQ(run.errors,
            "main.bas:1:1: error: \"pipe.bas\": pipe.bas is not a regular file\n"
            "sub/a.bas:1:1: error: \"pipe.bas\": sub/pipe.bas is not a regular file\n");
}

// An included file that opens but cannot be read (the process's own memory reads as an
// I/O error at offset 0) stops the run as an input that cannot be read does: exit status
// 2, the previous output kept.
TEST(DirectivesTest, ReadErrorInAnIncludedFileKeepsThePreviousOutput) {
  // The word struct is needed here, since a function named stat exists as well and would hide the
  // type.
  struct stat status {};
  // Systems without a Linux-style /proc have no such file, and the #include would then fail as not
  // found, which is a different case. GTEST_SKIP leaves the test at once.
  if (::stat("/proc/self/mem", &status) != 0) GTEST_SKIP() << "no /proc/self/mem here";
  TempDir dir;
  WriteFileBytes(dir.File("main.bas"), "PRINT 1\n#include \"/proc/self/mem\"\nPRINT 2\n");
  // Old contents that the run must leave alone. Without them, an output that was emptied too early
  // could not be told from one that was never touched.
  WriteFileBytes(dir.File("out.bas"), "OLD\n");
  const testing::BinaryRun run = RunVelprepBinary({"main.bas", "out.bas", "--directives"}, dir.path());
  // Unlike the FIFO or a missing file, which give status 1 and let the run continue, a read that
  // fails partway ends it: PRINT 2 behind the directive is never written.
  EXPECT_EQ(run.exitStatus, 2);
  EXPECT_EQ(ReadFileBytes(dir.File("out.bas")), "OLD\n");
  // The console stops after the first progress line. Neither the writing message nor the total
  // follows, which shows that the run ended before the write pass.
  EXPECT_EQ(run.console, "Reading File...\n");
  // strerror supplies the system's own wording for EIO, so the expected text does not depend on
  // how a particular C library phrases it. The path appears twice because an absolute name is
  // looked up as it stands, with no folder put in front.
  EXPECT_EQ(run.errors, "main.bas:2:1: error: \"/proc/self/mem\": /proc/self/mem could not be read: " +
                            std::string(std::strerror(EIO)) + "\n");
}

}  // namespace
}  // namespace velprep
