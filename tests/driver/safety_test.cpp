// Runs of the real binaries where the files or the console are not what a plain run
// finds: a FIFO, a pipe or a full device as the output, closed standard descriptors, and
// velprep-unscramble on files it must decode whole or refuse.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velprep {
namespace {

using testing::BinaryRun;
using testing::kCleanConsole;
using testing::ReadFileBytes;
using testing::TempDir;
using testing::WriteFileBytes;

// Runs `script` with sh in `folder`; $VELPREP and $UNSCRAMBLE name the two programs. Every
// program run is bounded by `timeout`, so that a run that would wait forever fails.
BinaryRun RunShell(const std::string& script, const std::string& folder) {
  const std::string names = std::string("VELPREP='") + VELPREP_BINARY + "' UNSCRAMBLE='" + VELPREP_UNSCRAMBLE_BINARY +
                            "'; export VELPREP UNSCRAMBLE; ";
  return testing::RunBinary("/bin/sh", {"-c", names + script}, folder);
}

// What a shell command is prefixed with to run as an ordinary user: nothing for one, and
// setpriv to user nobody for root, who may write anything. None when the user cannot run
// velprep (root without setpriv, or a build folder that user cannot reach).
std::optional<std::string> AsOrdinaryUser() {
  const bool root = ::geteuid() == 0;
  if (root && RunShell("command -v setpriv", "/").exitStatus != 0) return std::nullopt;
  const std::string asUser = root ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
  if (RunShell(asUser + "\"$VELPREP\" --version", "/").exitStatus != 0) return std::nullopt;
  return asUser;
}

const std::string kSource = "START: PRINT \"HI\"\n  GOTO START\n";
const std::string kOutput = "100 PRINT \"HI\"\r\n110 GOTO 100\r\n";
const std::string kOld = "OLD\r\n";

// A program whose output is over 30000 bytes, 600 statements of 60 bytes, and that output.
std::string OversizedSource() {
  std::string source;
  for (int i = 0; i < 600; ++i) source.append("PRINT \"").append(50, 'A').append("\"\n");
  return source;
}
std::string OversizedOutput() {
  std::string output;
  for (int i = 0; i < 600; ++i) {
    output.append(std::to_string(100 + 10 * i)).append(" PRINT \"").append(50, 'A').append("\"\r\n");
  }
  return output;
}
const std::string kSizeError = "**Error** Maximum Output File Size Reached(30000 Bytes)!\n";

struct ShellCase {
  std::string what;
  std::string script;
  int wantStatus;
  std::string wantConsole;
  std::string wantErrors;
  std::string wantOutput;    // out.bas afterwards
  std::string wantGot = "";  // where given, the file "got" afterwards
};

void CheckShell(const ShellCase& c, const std::string& source) {
  SCOPED_TRACE(c.what);
  TempDir dir;
  WriteFileBytes(dir.File("in.bas"), source);
  WriteFileBytes(dir.File("out.bas"), kOld);
  const BinaryRun run = RunShell(c.script, dir.path());
  EXPECT_EQ(c.wantStatus, run.exitStatus);
  EXPECT_EQ(c.wantConsole, run.console);
  EXPECT_EQ(c.wantErrors, run.errors);
  EXPECT_EQ(c.wantOutput, ReadFileBytes(dir.File("out.bas")));
  if (!c.wantGot.empty()) {
    EXPECT_EQ(c.wantGot, ReadFileBytes(dir.File("got")));
  }
  EXPECT_EQ(source, ReadFileBytes(dir.File("in.bas")));
}

// The console is checked like a file: a console that takes no byte is a failed run, and
// descriptors closed at the start never let the output file take the console's place.
TEST(Safety, Console) {
  const ShellCase cases[] = {
      {"console on a full device", "timeout 20 \"$VELPREP\" in.bas out.bas >/dev/full", 2, "",
       "velprep: standard output: No space left on device\n", kOld},
      {"standard output closed", "timeout 20 \"$VELPREP\" in.bas out.bas >&-", 0, "", "", kOutput},
      {"standard input and output closed", "timeout 20 \"$VELPREP\" in.bas out.bas <&- >&-", 0, "", "", kOutput},
      {"all three closed", "timeout 20 \"$VELPREP\" in.bas out.bas <&- >&- 2>&-", 0, "", "", kOutput},
      {"standard error closed", "timeout 20 \"$VELPREP\" in.bas out.bas 2>&-", 0, kCleanConsole, "", kOutput},
      {"standard error closed, --warn with nothing to say", "timeout 20 \"$VELPREP\" in.bas out.bas --warn 2>&-", 0,
       kCleanConsole, "", kOutput},
  };
  for (const ShellCase& c : cases) CheckShell(c, kSource);

  // Standard error is console too when --warn has something to say there: warnings that
  // cannot be written fail the run, the reason goes to standard output, and the previous
  // output stays.
  const std::string warned = "START: PRINT \"HI\"\n  IF X THEN START\n  GOTO START\n";
  const ShellCase warnCases[] = {
      {"--warn, standard error on a full device", "timeout 20 \"$VELPREP\" in.bas out.bas --warn 2>/dev/full", 2,
       kCleanConsole + "velprep: standard error: No space left on device\n", "", kOld},
      {"--warn, standard error closed", "timeout 20 \"$VELPREP\" in.bas out.bas --warn 2>&-", 2,
       kCleanConsole + "velprep: standard error: Bad file descriptor\n", "", kOld},
  };
  for (const ShellCase& c : warnCases) CheckShell(c, warned);
}

// The warnings' columns come from the text read once: an input that can be read only
// once (a FIFO, a pipe, standard input) gives the same warnings at the same places as the
// file, and the run ends. The file names are set aside by sed.
TEST(Safety, WarningsFromAnInputReadOnce) {
  const std::string source = "START: PRINT \"HI\"\n    IF   X  THEN   START\n  GOTO START : GOSUB   NOWHERE\n";
  const std::string output =
      "100 PRINT \"HI\"\r\n110 IF X THEN START\r\n120 GOTO 100 : GOSUB NOWHERE\r\n"
      "**Error**  Label Not Found!  Input File Line # 3\n";
  const std::string console =
      "Reading File...\nWriting Output File...\n**Error**  Label Not Found!  Input File Line # 3\n"
      "Total Errors:  1\n";
  const std::string errors =
      "F:2:20: warning: label START after THEN is not replaced by a line number; write XX in front of it "
      "[-Wunreplaced]\n"
      "    2 |     IF   X  THEN   START\n"
      "      |                    ^~~~~\n"
      "F:3:24: error: Label Not Found: NOWHERE\n"
      "    3 |   GOTO START : GOSUB   NOWHERE\n"
      "      |                        ^~~~~~~\n";
  // The file's name becomes F in the located lines; the source and caret lines under them
  // begin with a blank.
  const std::string names = "2>err; s=$?; sed '/^ /!s|^[^:]*:|F:|' err >&2; exit $s";
  const ShellCase cases[] = {
      {"a file", "timeout 20 \"$VELPREP\" in.bas out.bas --warn " + names, 1, console, errors, output},
      {"a FIFO", "mkfifo f && { cat in.bas >f & timeout 20 \"$VELPREP\" f out.bas --warn " + names + "; }", 1, console,
       errors, output},
      {"standard input", "timeout 20 \"$VELPREP\" /dev/stdin out.bas --warn <in.bas " + names, 1, console, errors,
       output},
      {"a pipe", "cat in.bas | timeout 20 \"$VELPREP\" /dev/stdin out.bas --warn " + names, 1, console, errors, output},
  };
  for (const ShellCase& c : cases) CheckShell(c, source);
}

// The size rule counts the bytes velprep wrote, whatever takes them.
TEST(Safety, SizeRuleOnEveryKindOfOutput) {
  const std::string console =
      std::string("Reading File...\nWriting Output File...\n") + kSizeError + "Total Errors:  1\n";
  const std::string output = OversizedOutput();
  const ShellCase cases[] = {
      {"a regular file", "timeout 20 \"$VELPREP\" in.bas out.bas", 1, console, "", output},
      {"a FIFO", "mkfifo f && { cat f >got & timeout 20 \"$VELPREP\" in.bas f; s=$?; wait; exit $s; }", 1, console, "",
       kOld, output},
      {"a pipe",
       "{ { timeout 20 \"$VELPREP\" in.bas /dev/fd/3 3>&1 >&4; echo $? >status; } | cat >got; } 4>&1; "
       "exit $(cat status)",
       1, console, "", kOld, output},
  };
  for (const ShellCase& c : cases) CheckShell(c, OversizedSource());
}

// One FIFO as both names is refused at once instead of waiting for a writer that never
// comes; /dev/null may be both names.
TEST(Safety, SameFileThatIsNoRegularFile) {
  const ShellCase cases[] = {
      {"one FIFO as both names", "mkfifo f && timeout 20 \"$VELPREP\" f f", 2,
       "f: Could not be created! It is the input file.\n", "", kOld},
      {"one FIFO as both names, unscrambled", "mkfifo f && timeout 20 \"$UNSCRAMBLE\" f f", 2,
       "f: Could not be created! It is the input file.\n", "", kOld},
      {"/dev/null as both names", "timeout 20 \"$VELPREP\" /dev/null /dev/null", 0, kCleanConsole, "", kOld},
  };
  for (const ShellCase& c : cases) CheckShell(c, kSource);
}

// Under -E, bytes that the target will not see are reported on standard error and make the
// status 1; the console and the file stay as they are.
TEST(Safety, ScrambledLossesAreReported) {
  const std::string lost255 =
      ": error: a byte 255 in this statement ends its scrambled text: the rest of the line, its line end "
      "included, is not in the scrambled file\n";
  const std::string lost3 =
      ": error: a byte 3 in this statement is taken for the end marker of the scrambled file: the target "
      "loses the program from there on\n";
  // Eight statements, a byte 3 in the first or in the last (past the key at byte 300):
  // `letters` letters in the last make 1017 bytes of text for 46.
  const auto eightLines = [](std::size_t letters, bool threeFirst) {
    std::string program = threeFirst ? "PRINT \"\x03\"\n" : "PRINT \"C\"\n";
    for (int i = 0; i < 6; ++i) program.append("PRINT \"").append(143, 'C').append("\"\n");
    program.append("PRINT \"").append(letters - 1, 'C').append(threeFirst ? "C" : "\x03");
    return program.append("\"\n");
  };
  std::string longProgram =
      "PRINT \"A\x03"
      "B\"\n";
  for (int i = 0; i < 8; ++i) longProgram.append("PRINT \"").append(140, 'C').append("\"\n");
  const struct {
    const char* what;
    std::string source;
    std::string options;
    int wantStatus;
    std::string wantErrors;
  } cases[] = {
      {"a byte 255",
       "PRINT 1\nPRINT \"A\xFF"
       "B\"\n",
       "-E", 1, "in.bas:2" + lost255},
      {"a byte 3 in a short program",
       "PRINT 1\nPRINT \"A\x03"
       "B\"\nPRINT 3\n",
       "-E", 1, "in.bas:2" + lost3},
      {"only the first byte 3 counts", "PRINT \"\x03\"\nPRINT \"\x03\"\n", "-E", 1, "in.bas:1" + lost3},
      {"a byte 3 behind a byte 255 is not written", "PRINT \"\xFF\x03\"\n", "-E", 1, "in.bas:1" + lost255},
      {"both, on two lines", "PRINT \"\xFF\"\nPRINT \"\x03\"\n", "-E", 1, "in.bas:1" + lost255 + "in.bas:2" + lost3},
      {"a byte 3 in 1017 bytes of text, the most that get an end marker", eightLines(46, true), "-E", 1,
       "in.bas:1" + lost3},
      {"a byte 3 past the key in 1017 bytes of text", eightLines(46, false), "-E", 1, "in.bas:8" + lost3},
      {"a byte 3 in 1018 bytes of text, which get no end marker", eightLines(47, true), "-E", 0, ""},
      {"a byte 3 in a file without end marker", longProgram, "-E", 0, ""},
      {"the same bytes, not scrambled", "PRINT \"\xFF\x03\"\n", "-R", 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir.File("in.bas"), c.source);
    const BinaryRun run = RunShell("timeout 20 \"$VELPREP\" in.bas out.bas " + c.options, dir.path());
    EXPECT_EQ(c.wantStatus, run.exitStatus);
    EXPECT_EQ(kCleanConsole, run.console);
    EXPECT_EQ(c.wantErrors, run.errors);
  }
}

// The new output takes the old one's place as the same kind of thing: its permission bits
// stay, a symbolic link stays a link to the replaced file, and a new file gets the bits a
// file made by the shell would get.
TEST(Safety, ReplacedOutputKeepsModeAndLink) {
  const ShellCase cases[] = {
      {"permission bits kept", "chmod 640 out.bas && timeout 20 \"$VELPREP\" in.bas out.bas && stat -c %a out.bas", 0,
       kCleanConsole + "640\n", "", kOutput},
      {"a link to the output stays a link",
       "mkdir sub && mv out.bas sub/real.bas && ln -s sub/real.bas out.bas && "
       "timeout 20 \"$VELPREP\" in.bas out.bas && readlink out.bas && ls -A sub",
       0, kCleanConsole + "sub/real.bas\nreal.bas\n", "", kOutput},
      {"a link that names no file yet stays a link, and the file it names is made",
       "rm out.bas && mkdir sub && ln -s sub/new.bas out.bas && timeout 20 \"$VELPREP\" in.bas out.bas && "
       "readlink out.bas && ls -A sub",
       0, kCleanConsole + "sub/new.bas\nnew.bas\n", "", kOutput},
      {"a new file", "rm out.bas && umask 027 && timeout 20 \"$VELPREP\" in.bas out.bas && stat -c %a out.bas", 0,
       kCleanConsole + "640\n", "", kOutput},
  };
  for (const ShellCase& c : cases) CheckShell(c, kSource);
}

// An output its owner made read-only is not replaced, though the folder would allow a new
// file in its place. Run as an ordinary user: root may write anything.
TEST(Safety, ReadOnlyOutputIsKept) {
  const std::optional<std::string> asUser = AsOrdinaryUser();
  if (!asUser) GTEST_SKIP() << "velprep cannot be run as an ordinary user here (root without setpriv?)";
  const ShellCase c{"read-only output",
                    "chmod 777 . && chmod 444 out.bas && timeout 20 " + *asUser + "\"$VELPREP\" in.bas out.bas",
                    2,
                    "out.bas: Could not be created!\n",
                    "velprep: out.bas: Permission denied\n",
                    kOld};
  CheckShell(c, kSource);
}

// A map that cannot be written whole is reported with status 2 and keeps the previous map
// byte for byte, with no temporary file left beside it; the output is whole and stays
// written. Run as an ordinary user: root may write anything.
TEST(Safety, MapThatCannotBeWritten) {
  const std::optional<std::string> asUser = AsOrdinaryUser();
  if (!asUser) GTEST_SKIP() << "velprep cannot be run as an ordinary user here (root without setpriv?)";

  // Long labels make a map of more than 1024 bytes for an output of less than 512.
  std::string source;
  std::string output;
  std::string map = "velprep-map\t1\tin.bas\n";
  for (int i = 0; i < 12; ++i) {
    const std::string label = "L" + std::string(100, 'A') + std::to_string(i);
    const int number = 100 + 10 * i;
    source.append(label).append(":\n  PRINT ").append(std::to_string(i)).append("\n");
    output.append(std::to_string(number)).append(" PRINT ").append(std::to_string(i)).append("\r\n");
    map.append(std::to_string(number))
        .append("\t")
        .append(std::to_string(2 * i + 2))
        .append("\t")
        .append(label)
        .append("\n");
  }
  ASSERT_LT(output.size(), 512u);
  ASSERT_GT(map.size(), 1024u);
  const std::string kOldMap = "OLD MAP\n";
  const std::string run = "timeout 20 " + *asUser + "\"$VELPREP\" in.bas out.bas --map=";
  const auto reasons = [](const std::string& name, const std::string& reason) {
    return "velprep: " + name + ": Could not be written!\nvelprep: " + name + ": " + reason + "\n";
  };
  const struct {
    const char* what;
    std::string script;
    int wantStatus;
    std::string wantErrors;
    std::string wantMap;  // maps/old.map afterwards
  } cases[] = {
      {"a good run replaces the old map", run + "maps/old.map", 0, "", map},
      {"a folder that refuses new files, over an old map", "chmod 555 maps && " + run + "maps/old.map", 2,
       reasons("maps/old.map", "Permission denied"), kOldMap},
      {"a folder that refuses new files, a new map", "chmod 555 maps && " + run + "maps/new.map", 2,
       reasons("maps/new.map", "Permission denied"), kOldMap},
      {"a map its owner made read-only", "chmod 444 maps/old.map && " + run + "maps/old.map", 2,
       reasons("maps/old.map", "Permission denied"), kOldMap},
      // A write that fails halfway into a regular file: the file may grow no further.
      {"a write that fails halfway", "trap '' XFSZ && ulimit -f 1 && " + run + "maps/old.map", 2,
       reasons("maps/old.map", "File too large"), kOldMap},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteFileBytes(dir.File("in.bas"), source);
    WriteFileBytes(dir.File("out.bas"), kOld);
    std::filesystem::create_directory(dir.File("maps"));
    WriteFileBytes(dir.File("maps/old.map"), kOldMap);
    const BinaryRun result = RunShell("chmod 777 . maps && chmod 666 out.bas maps/old.map && " + c.script +
                                          "; s=$?; chmod 755 maps; "
                                          "ls -A maps; exit $s",
                                      dir.path());
    EXPECT_EQ(c.wantStatus, result.exitStatus);
    EXPECT_EQ(kCleanConsole + "old.map\n", result.console);
    EXPECT_EQ(c.wantErrors, result.errors);
    EXPECT_EQ(c.wantMap, ReadFileBytes(dir.File("maps/old.map")));
    EXPECT_EQ(output, ReadFileBytes(dir.File("out.bas")));
    EXPECT_EQ(source, ReadFileBytes(dir.File("in.bas")));
  }
}

// A disk that fills up while the map is written: the output, written first, gets the room,
// and the map that finds none is reported under its own name. The disk is a tmpfs of three
// pages in a mount namespace of the test's own; one page is taken already, the output
// needs two, so the map finds none.
TEST(Safety, MapOnAFullDisk) {
  TempDir dir;
  if (RunShell("unshare -rm sh -c 'mkdir -p d && mount -t tmpfs -o size=12k tmpfs d'", dir.path()).exitStatus != 0) {
    GTEST_SKIP() << "no mount namespace of one's own here (unshare -rm)";
  }
  std::string source;
  for (int i = 0; i < 120; ++i)
    source.append("L").append(std::to_string(i)).append(": PRINT \"").append(20, 'a').append("\"\n");
  WriteFileBytes(dir.File("in.bas"), source);
  const BinaryRun plain = RunShell("\"$VELPREP\" in.bas plain.bas --map=plain.map", dir.path());
  ASSERT_EQ(0, plain.exitStatus);
  const std::string output = ReadFileBytes(dir.File("plain.bas"));
  ASSERT_GT(output.size(), 4096u);
  ASSERT_LE(output.size(), 8192u);
  ASSERT_LE(ReadFileBytes(dir.File("plain.map")).size(), 4096u);

  const BinaryRun run = RunShell(
      "unshare -rm sh -c 'mount -t tmpfs -o size=12k tmpfs d && head -c 4096 /dev/zero > d/fill && "
      "timeout 20 \"$VELPREP\" in.bas d/out.bas --map=d/out.map; s=$?; cp d/out.bas got 2>/dev/null; ls -A d; "
      "exit $s'",
      dir.path());
  EXPECT_EQ(2, run.exitStatus);
  EXPECT_EQ(kCleanConsole + "fill\nout.bas\n", run.console);
  EXPECT_EQ("velprep: d/out.map: Could not be written!\nvelprep: d/out.map: No space left on device\n", run.errors);
  EXPECT_EQ(output, ReadFileBytes(dir.File("got")));
}

// ---------------------------------------------------------------------------------------
// velprep-unscramble

// Scrambles `source` with velprep -E in `dir` and answers the file.
std::string Scrambled(const TempDir& dir, const std::string& source) {
  WriteFileBytes(dir.File("prog.bas"), source);
  const BinaryRun run = RunShell("\"$VELPREP\" prog.bas prog.e -E && \"$VELPREP\" prog.bas prog.out", dir.path());
  EXPECT_EQ(0, run.exitStatus) << run.console;
  return ReadFileBytes(dir.File("prog.e"));
}

// A file longer than 1025 bytes has no end marker: a byte 3 in its text is text, and
// everything is decoded. Short files still end at their marker.
TEST(Safety, UnscrambleDecodesLongFilesWhole) {
  std::string longSource =
      "PRINT \"A\x03"
      "B\"\n";
  for (int i = 0; i < 7; ++i) longSource.append("PRINT \"").append(140, 'C').append("\"\n");
  // Eight output lines of 127 bytes: "100 PRINT \"", 113 letters, "\"\r\n".
  std::string eightLines;
  for (int i = 0; i < 8; ++i) eightLines.append("PRINT \"").append(113, 'D').append("\"\n");
  const struct {
    const char* what;
    std::string source;
  } cases[] = {
      {"a byte 3 in a program of more than 1025 bytes", longSource},
      {"a short program", kSource},
      {"exactly 1016 text bytes, no end marker", eightLines},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::size_t fileSize = Scrambled(dir, c.source).size();
    EXPECT_EQ(std::max<std::size_t>(ReadFileBytes(dir.File("prog.out")).size() + 8, 1024), fileSize);
    const BinaryRun run = RunShell("timeout 20 \"$UNSCRAMBLE\" prog.e plain.bas", dir.path());
    EXPECT_EQ(0, run.exitStatus);
    EXPECT_EQ("", run.console + run.errors);
    EXPECT_EQ(ReadFileBytes(dir.File("prog.out")), ReadFileBytes(dir.File("plain.bas")));
  }
}

// Files that are no scrambled file, or are cut short, and an output that is the input,
// are refused with status 2; the previous output and the input stay as they were.
TEST(Safety, UnscrambleRefusesWhatItCannotDecode) {
  TempDir dir;
  const std::string file = Scrambled(dir, kSource);
  ASSERT_EQ(1024u, file.size());
  WriteFileBytes(dir.File("cut.e"), file.substr(0, 1000));
  WriteFileBytes(dir.File("plain.e"), kSource);
  struct Case {
    const char* what;
    std::string script;
    std::string wantConsole;
    std::string wantErrors;
  };
  const Case cases[] = {
      {"cut short", "timeout 20 \"$UNSCRAMBLE\" cut.e out.bas",
       "cut.e: Not a scrambled file, or cut short (1000 bytes; a scrambled file has at least 1024)!\n", ""},
      {"a plain program", "timeout 20 \"$UNSCRAMBLE\" plain.e out.bas",
       "plain.e: Not a scrambled file, or cut short (" + std::to_string(kSource.size()) +
           " bytes; a scrambled file has at least 1024)!\n",
       ""},
      {"its own input", "timeout 20 \"$UNSCRAMBLE\" prog.e ./prog.e",
       "./prog.e: Could not be created! It is the input file.\n", ""},
      {"a missing input", "timeout 20 \"$UNSCRAMBLE\" missing.e out.bas", "missing.e: Could not be opened!\n",
       "velprep-unscramble: missing.e: No such file or directory\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(dir.File("out.bas"), kOld);
    const BinaryRun run = RunShell(c.script, dir.path());
    EXPECT_EQ(2, run.exitStatus);
    EXPECT_EQ(c.wantConsole, run.console);
    EXPECT_EQ(c.wantErrors, run.errors);
    EXPECT_EQ(kOld, ReadFileBytes(dir.File("out.bas")));
    EXPECT_EQ(file, ReadFileBytes(dir.File("prog.e")));
  }
}

}  // namespace
}  // namespace velprep
