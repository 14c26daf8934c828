// Shared helpers for the tests: console capture, a dump of a document's records, a run
// of both passes in memory, and a run of the real binary.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console_reporter.h"
#include "fuzz_run.h"
#include "model/document.h"
#include "model/reporter.h"

namespace velprep {

// The texts of a line's diagnostics equal `want`, one by one (the same number, the same
// texts in the same order).
bool operator==(const DiagnosticList& list, const std::vector<std::string>& want);

}  // namespace velprep

namespace velprep::testing {

// The usage text, piece by piece; two pieces share a console line and the last has no
// line end.
inline const std::string kUsage =
    "Command Line Format:\n"
    "velprep infile outfile <options>\n"
    "<options>:\n"
    "-R     Pass through all REM statements from the infile to the outfile\n"
    "       Default is eliminate REM statements from output file\n"
    "-NXXX  Start statement number with XXX.\n"
    "       Default starting number is 100.\n"
    "-IYYY  Increment statement numbering by YYY.\n"
    "       Default increment step is 10.\n"
    "-W     Do not compress white space with in a statement.\n"
    "       Default is to compress multiple space (or tab) characters"
    "to a single space (or tab) character\n"
    "-E     Encrypt the file.\n"
    "       Default is not to encrypt.";

// The console of a run that reports nothing.
inline const std::string kCleanConsole = "Reading File...\nWriting Output File...\nTotal Errors:  0\n";

// The console that the command line would print for what is reported to it, collected
// in memory by the command line's own console reporter.
class ConsoleRecorder : public Reporter {
 public:
  ConsoleRecorder() : console_(text_) {}
  ConsoleRecorder(const ConsoleRecorder&) = delete;
  ConsoleRecorder& operator=(const ConsoleRecorder&) = delete;

  void PassStarted(Pass pass) override { console_.PassStarted(pass); }
  void PassFinished(Pass pass) override { console_.PassFinished(pass); }
  void Report(const Diagnostic& diagnostic) override { console_.Report(diagnostic); }
  bool WantsEachRefusalIn(const VelBasicLine& statement) const override {
    return console_.WantsEachRefusalIn(statement);
  }
  void ReportRepeated(const Diagnostic& diagnostic, std::uint64_t count) override {
    console_.ReportRepeated(diagnostic, count);
  }
  void Total(std::uint64_t errors) override { console_.Total(errors); }

  std::string Text() const { return text_.str(); }

 private:
  std::ostringstream text_;
  ConsoleReporter console_;
};

// Renders the records as one `number|text|error;error` line per statement line, then one
// `label->number` line per label, sorted, so a whole read pass compares with one EXPECT_EQ.
std::string Dump(const VelBasicDocument& document);
// The records alone, without the labels.
std::string DumpLines(const VelBasicDocument& document);
// The label table as sorted `label->number` lines.
std::string DumpLabels(const VelBasicDocument& document);

// Both passes over `input`, as the driver runs them, with a fixed clock: the console from
// "Reading File..." to the total, the output file's bytes, the error total and the errors
// that reached the console only. The fuzz harness's run, with the options spelt out.
using InMemoryRun = fuzzing::MemoryRun;
InMemoryRun RunInMemory(const std::string& input, std::uint16_t options = kDefaultOptions,
                        std::int16_t start = kDefaultStartNumber, std::int16_t step = kDefaultStep,
                        std::uint64_t clockSeconds = 12345);

// The real binary (or velprep-unscramble), run in `workDir` with `args`.
struct BinaryRun {
  int exitStatus = -1;
  std::string console;  // standard output
  std::string errors;   // standard error
};
BinaryRun RunBinary(const std::string& binary, const std::vector<std::string>& args, const std::string& workDir);
BinaryRun RunVelprepBinary(const std::vector<std::string>& args, const std::string& workDir);

// A fresh, empty folder below the system's temporary folder, removed with its contents
// when the object goes.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);

// A fenced block of a Markdown page.
struct Fence {
  std::string info;  // the words after the opening fence
  std::size_t line;  // 1-based line of the opening fence
  std::vector<std::string> body;
};
// The fenced blocks of a page, in order.
std::vector<Fence> ReadFences(const std::string& page);

// Standard error without the source line and caret line that follow each located line
// ("    7 | TEXT", "      | ^~~"), for the tests about what the located lines say.
std::string WithoutCaretLines(const std::string& errors);

}  // namespace velprep::testing
