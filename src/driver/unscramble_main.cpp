// velprep-unscramble: undoes a file that velprep wrote with -E, as the reader on the
// target does, and writes the plain program bytes. A file of 1024 or 1025 bytes ends at
// its end marker (byte 3); a longer file has none, so every byte of it is program text.
#include <istream>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "exit_status.h"
#include "file_messages.h"
#include "files.h"
#include "program.h"
#include "scramble/scrambler.h"

namespace {

using velprep::kExitClean;
using velprep::kExitFailed;

std::string Usage() {
  return "Command Line Format:\n"
         "velprep-unscramble infile outfile\n"
         "Undoes a file written by velprep -E and writes the plain program. A file of\n"
         "1024 or 1025 bytes ends at its end marker (byte 3); a longer file has no end\n"
         "marker and is decoded whole. A file shorter than 1024 bytes is refused.\n";
}

// Reads up to `count` bytes; fewer only at the end of the input or on a read error.
std::size_t ReadBlock(std::istream& in, char* to, std::size_t count) {
  in.read(to, static_cast<std::streamsize>(count));
  return static_cast<std::size_t>(in.gcount());
}

int Unscramble(const std::string& inputPath, const std::string& outputPath, velprep::Console& console) {
  velprep::InputFile inputFile;
  velprep::OutputFile outputFile;
  if (!velprep::ReportOpened(console, velprep::OpenBothFiles(inputPath, outputPath, inputFile, outputFile), inputPath,
                             outputPath)) {
    return kExitFailed;
  }
  std::istream input(&inputFile);
  std::ostream output(&outputFile);
  auto readFailed = [&] {
    outputFile.Abandon();
    velprep::ReportNotRead(console, inputPath, inputFile.ReadError());
    return kExitFailed;
  };

  // The head tells the kind of file: shorter than 1024 bytes is no scrambled file (or one
  // cut short), 1024 or 1025 bytes is a short program with an end marker.
  constexpr std::size_t kHeadSize = velprep::kScrambledFileSize + 2;
  constexpr std::size_t kBlockSize = std::size_t{1} << 18;
  const std::unique_ptr<char[]> block(new char[kBlockSize]);
  std::size_t size = ReadBlock(input, block.get(), kHeadSize);
  if (input.bad()) return readFailed();
  if (size < velprep::kScrambledFileSize) {
    outputFile.Abandon();
    console.Out() << inputPath << ": Not a scrambled file, or cut short (" << size
                  << " bytes; a scrambled file has at least " << velprep::kScrambledFileSize << ")!\n";
    return kExitFailed;
  }
  const bool endsAtMarker = size < kHeadSize;

  velprep::Unscrambler unscrambler(std::string_view(block.get() + velprep::kKeyOffset, velprep::kKeySize),
                                   endsAtMarker);
  std::string plain;
  for (;;) {
    plain.clear();
    const bool sawMarker = !unscrambler.Undo(std::string_view(block.get(), size), plain);
    output.write(plain.data(), static_cast<std::streamsize>(plain.size()));
    if (sawMarker || endsAtMarker) break;
    size = ReadBlock(input, block.get(), kBlockSize);
    if (input.bad()) return readFailed();
    if (size == 0) break;
  }

  if (const int error = outputFile.Commit(); error != 0) {
    velprep::ReportNotCommitted(console, outputPath, error);
    return kExitFailed;
  }
  return kExitClean;
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr velprep::ProgramInfo kProgram{"velprep-unscramble", Usage};
  return velprep::RunProgram(kProgram, argc, argv,
                             [](const std::vector<std::string>& args, velprep::Console& console) -> int {
                               velprep::InstallSignalHandlers();
                               if (args.size() != 2) {
                                 console.Out() << Usage();
                                 return kExitFailed;
                               }
                               return Unscramble(args[0], args[1], console);
                             });
}
