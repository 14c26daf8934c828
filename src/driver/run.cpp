// The run: check the command line, open both files, run the read pass and the write pass
// on one document, close the files.
#include "run.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <system_error>

#include "command_line.h"
#include "document.h"
#include "usage.h"
#include "version.h"

namespace velprep {
namespace {

// True when both names exist and are one file: the same path, or a link to it.
bool SameFile(const std::string& a, const std::string& b) {
  std::error_code ec;
  return std::filesystem::equivalent(a, b, ec) && !ec;
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

}  // namespace

void RunPasses(VelBasicDocument& document, std::istream& input, std::ostream& output) {
  std::cout << "Reading File...\n";
  document.ReadLines(input);
  std::cout << "Writing Output File...\n";
  document.ResolveLabels(output);
}

int RunVelprep(const std::vector<std::string>& args) {
  const CommandLine commandLine = ReadCommandLine(args);
  switch (commandLine.request) {
    case Request::kRun:
      break;
    case Request::kHelp:
      DisplayHelp(std::cout);
      return kExitClean;
    case Request::kVersion:
      std::cout << "velprep " << kVersion << "\n";
      std::cout.flush();
      return kExitClean;
    case Request::kUsage:
      // The reason goes first: the usage text ends without a line end.
      if (!commandLine.problem.empty()) std::cerr << "velprep: " << commandLine.problem << "\n";
      DisplayHelp(std::cout);
      return kExitNotWritten;
  }
  const RunSettings* const settings = &commandLine.settings;
  // Creating the output would empty the source before it is read.
  if (SameFile(settings->inputPath, settings->outputPath)) {
    std::cout << settings->outputPath << ": Could not be created! It is the input file.\n";
    std::cout.flush();
    return kExitNotWritten;
  }

  // The input is read as bytes; the DOS text rules are applied by the reader itself.
  std::ifstream input;
  if (!IsDirectory(settings->inputPath)) input.open(settings->inputPath, std::ios::in | std::ios::binary);
  // The output goes out in large blocks: a run may write a million diagnostics. The
  // buffer is set before the file opens, and outlives the stream.
  constexpr std::size_t kOutputBufferSize = std::size_t{1} << 20;
  const std::unique_ptr<char[]> outputBuffer(new char[kOutputBufferSize]);
  std::ofstream output;
  output.rdbuf()->pubsetbuf(outputBuffer.get(), static_cast<std::streamsize>(kOutputBufferSize));
  output.open(settings->outputPath, std::ios::out | std::ios::binary | std::ios::trunc);
  const bool inputOpen = input.is_open();
  const bool outputOpen = output.is_open();
  if (!inputOpen) std::cout << settings->inputPath << ": Could not be opened!\n";
  if (!outputOpen) std::cout << settings->outputPath << ": Could not be created!\n";
  if (!inputOpen || !outputOpen) {
    std::cout.flush();
    return kExitNotWritten;
  }

  bool reported = false;
  {
    VelBasicDocument document(settings->options, settings->startNumber, settings->step);
    RunPasses(document, input, output);
    reported = document.errorTotal > 0 || document.consoleOnlyErrors > 0;
  }
  output.close();
  const bool written = !output.fail();
  input.close();
  if (!written) {
    std::cout << settings->outputPath << ": Could not be written!\n";
    std::cout.flush();
    return kExitNotWritten;
  }
  std::cout.flush();
  return reported ? kExitReported : kExitClean;
}

}  // namespace velprep
