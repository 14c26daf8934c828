// Data safety of a run when a file cannot be read, created or written: the input file
// is never changed, and the output is either the right file or the one that was there
// before, never a half-written file passed off as good.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/test_support.h"

namespace velprep {
namespace {

namespace fs = std::filesystem;
using testing::kCleanConsole;
using testing::kUsage;
using testing::ReadFileBytes;
using testing::RunVelprepBinary;
using testing::TempDir;
using testing::WriteFileBytes;

// A small program and the output it gives with the default options.
const std::string kSource = "START: PRINT \"HI\"\n  GOTO START   REM again\n";
const std::string kOutput = "100 PRINT \"HI\"\r\n110 GOTO 100\r\n";
const std::string kOldOutput = "OLD CONTENT\r\n";

// What becomes of the output path after the run.
enum class OutputState {
  kWritten,        // a file holding kOutput
  kMissing,        // nothing there
  kDirectory,      // still a directory, its content unchanged
  kInputSurvives,  // it is the input file, which holds kSource still
  kOld,            // the file that was there before, untouched
};

// in.bas holds kSource before every run; `prepare` adds what the case needs.
struct Case {
  const char* name;
  std::vector<std::string> args;  // relative to the folder
  void (*prepare)(const TempDir& dir);
  std::string wantConsole;
  int wantStatus;
  const char* outputPath;  // relative to the folder, or an absolute path
  OutputState wantOutput;
};

void Nothing(const TempDir&) {}
void OldOutput(const TempDir& dir) { WriteFileBytes(dir.File("out.bas"), kOldOutput); }
void InputDirectory(const TempDir& dir) {
  fs::create_directory(dir.File("indir"));
  WriteFileBytes(dir.File("indir/inside.bas"), kSource);
  OldOutput(dir);
}
void OutputDirectory(const TempDir& dir) {
  fs::create_directory(dir.File("outdir"));
  WriteFileBytes(dir.File("outdir/inside.bas"), "KEEP ME\n");
}
void SymbolicLink(const TempDir& dir) { fs::create_symlink("in.bas", dir.File("link.bas")); }
void HardLink(const TempDir& dir) { fs::create_hard_link(dir.File("in.bas"), dir.File("hard.bas")); }
void LinkedDirectory(const TempDir& dir) { fs::create_directory_symlink(".", dir.File("here")); }

// clang-format off
const Case kCases[] = {
    // A good run, for comparison.
    {"good run", {"in.bas", "out.bas"}, Nothing, kCleanConsole, 0, "out.bas", OutputState::kWritten},
    {"good run over an old output", {"in.bas", "out.bas"}, OldOutput, kCleanConsole, 0, "out.bas",
     OutputState::kWritten},

    // The input cannot be read: the old output is left as it was.
    {"input missing", {"missing.bas", "out.bas"}, OldOutput, "missing.bas: Could not be opened!\n", 2, "out.bas",
     OutputState::kOld},
    {"input is a directory", {"indir", "out.bas"}, InputDirectory, "indir: Could not be opened!\n", 2, "out.bas",
     OutputState::kOld},
    {"input missing, no output yet", {"missing.bas", "out.bas"}, Nothing, "missing.bas: Could not be opened!\n", 2,
     "out.bas", OutputState::kMissing},

    // The output cannot be created: nothing is written anywhere.
    {"output in a missing folder", {"in.bas", "nofolder/out.bas"}, Nothing, "nofolder/out.bas: Could not be created!\n",
     2, "nofolder", OutputState::kMissing},
    {"both fail", {"missing.bas", "nofolder/out.bas"}, Nothing,
     "missing.bas: Could not be opened!\nnofolder/out.bas: Could not be created!\n", 2, "nofolder",
     OutputState::kMissing},
    {"output is a directory", {"in.bas", "outdir"}, OutputDirectory, "outdir: Could not be created!\n", 2, "outdir",
     OutputState::kDirectory},

    // The output names the input: refused before either file is touched.
    {"same path", {"in.bas", "in.bas"}, Nothing, "in.bas: Could not be created! It is the input file.\n", 2, "in.bas",
     OutputState::kInputSurvives},
    {"same file, other spelling", {"in.bas", "./in.bas"}, Nothing,
     "./in.bas: Could not be created! It is the input file.\n", 2, "in.bas", OutputState::kInputSurvives},
    {"through a linked folder", {"in.bas", "here/in.bas"}, LinkedDirectory,
     "here/in.bas: Could not be created! It is the input file.\n", 2, "in.bas", OutputState::kInputSurvives},
    {"output a symbolic link to the input", {"in.bas", "link.bas"}, SymbolicLink,
     "link.bas: Could not be created! It is the input file.\n", 2, "in.bas", OutputState::kInputSurvives},
    {"input a symbolic link to the output", {"link.bas", "in.bas"}, SymbolicLink,
     "in.bas: Could not be created! It is the input file.\n", 2, "in.bas", OutputState::kInputSurvives},
    {"output a hard link to the input", {"in.bas", "hard.bas"}, HardLink,
     "hard.bas: Could not be created! It is the input file.\n", 2, "hard.bas", OutputState::kInputSurvives},
    {"output a hard link to the input, scrambled", {"in.bas", "hard.bas", "-E"}, HardLink,
     "hard.bas: Could not be created! It is the input file.\n", 2, "hard.bas", OutputState::kInputSurvives},
    // An invalid option comes first: the usage text, and no file is touched.
    {"same path with an invalid option", {"in.bas", "in.bas", "-Q"}, Nothing, kUsage, 2, "in.bas",
     OutputState::kInputSurvives},
    {"input missing with an invalid option", {"missing.bas", "out.bas", "-RW"}, OldOutput, kUsage, 2, "out.bas",
     OutputState::kOld},
};
// clang-format on

std::string Describe(const std::string& path) {
  std::error_code ec;
  if (!fs::exists(fs::symlink_status(path, ec))) return "missing";
  if (fs::is_directory(path, ec)) return "directory";
  return "file: " + ReadFileBytes(path);
}

TEST(Faults, InputNeverChangesAndOutputIsWholeOrEmpty) {
  for (const Case& c : kCases) {
    TempDir dir;
    WriteFileBytes(dir.File("in.bas"), kSource);
    c.prepare(dir);
    const testing::BinaryRun run = RunVelprepBinary(c.args, dir.path());

    EXPECT_EQ(c.wantConsole, run.console) << "case: " << c.name;
    EXPECT_EQ(c.wantStatus, run.exitStatus) << "case: " << c.name;
    EXPECT_EQ(kSource, ReadFileBytes(dir.File("in.bas"))) << "case: " << c.name;
    EXPECT_FALSE(fs::is_symlink(dir.File("in.bas"))) << "case: " << c.name;

    const std::string out = dir.File(c.outputPath);
    switch (c.wantOutput) {
      case OutputState::kWritten: EXPECT_EQ("file: " + kOutput, Describe(out)) << "case: " << c.name; break;
      case OutputState::kMissing: EXPECT_EQ("missing", Describe(out)) << "case: " << c.name; break;
      case OutputState::kDirectory:
        EXPECT_EQ("directory", Describe(out)) << "case: " << c.name;
        EXPECT_EQ("KEEP ME\n", ReadFileBytes(out + "/inside.bas")) << "case: " << c.name;
        break;
      case OutputState::kInputSurvives: EXPECT_EQ("file: " + kSource, Describe(out)) << "case: " << c.name; break;
      case OutputState::kOld: EXPECT_EQ("file: " + kOldOutput, Describe(out)) << "case: " << c.name; break;
    }
  }
}

// The input of the input-is-a-directory case keeps its content as well.
TEST(Faults, InputDirectoryKeepsItsContent) {
  TempDir dir;
  InputDirectory(dir);
  RunVelprepBinary({"indir", "out.bas"}, dir.path());
  EXPECT_EQ(kSource, ReadFileBytes(dir.File("indir/inside.bas")));
}

// A device that takes no byte: the failure is reported after the total and the status
// says the output was not written. A small file fails when it is closed, a large one
// while it is written; the size rule counts what velprep wrote, on a device as on a file.
TEST(Faults, OutputOnFullDevice) {
  if (!fs::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
  struct DeviceCase {
    const char* name;
    std::string source;
    std::string wantConsole;
  };
  const std::string longText(100000, 'A');
  // clang-format off
  const DeviceCase cases[] = {
      {"small file", kSource, kCleanConsole + "/dev/full: Could not be written!\n"},
      {"large file", longText,
       "Reading File...\nWriting Output File...\n"
       "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # 1\n"
       "**Error** Maximum Output File Size Reached(30000 Bytes)!\n"
       "Total Errors:  2\n/dev/full: Could not be written!\n"},
  };
  // clang-format on
  for (const DeviceCase& c : cases) {
    TempDir dir;
    WriteFileBytes(dir.File("in.bas"), c.source);
    const testing::BinaryRun run = RunVelprepBinary({"in.bas", "/dev/full"}, dir.path());
    EXPECT_EQ(c.wantConsole, run.console) << "case: " << c.name;
    EXPECT_EQ(2, run.exitStatus) << "case: " << c.name;
    EXPECT_EQ(c.source, ReadFileBytes(dir.File("in.bas"))) << "case: " << c.name;
  }
}

}  // namespace
}  // namespace velprep
