// velprep-unscramble: undoes a file that velprep wrote with -E, as the reader on the
// target does, and writes the plain program bytes. A file of 1024 or 1025 bytes ends at
// its end marker (byte 3); a longer file has none, so every byte of it is program text.
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "files.h"
#include "program.h"
#include "scramble/scrambler.h"
#include "version.h"

namespace {

// Exit statuses: the plain program written, or nothing written (usage shown, or a file
// refused, or one that failed).
constexpr int kExitWritten = 0;
constexpr int kExitNotWritten = 2;

void Usage() {
  std::cout << "Command Line Format:\n"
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

int Unscramble(const std::string& inputPath, const std::string& outputPath) {
  velprep::InputFile inputFile;
  velprep::OutputFile outputFile;
  if (!velprep::OpenBothFiles("velprep-unscramble", inputPath, outputPath, inputFile, outputFile)) {
    return kExitNotWritten;
  }
  std::istream input(&inputFile);
  std::ostream output(&outputFile);
  auto readFailed = [&] {
    outputFile.Abandon();
    std::cout << inputPath << ": Could not be read!\n";
    std::cout.flush();
    velprep::ReportSystemError("velprep-unscramble", inputPath, inputFile.ReadError());
    return kExitNotWritten;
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
    std::cout << inputPath << ": Not a scrambled file, or cut short (" << size
              << " bytes; a scrambled file has at least " << velprep::kScrambledFileSize << ")!\n";
    return kExitNotWritten;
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
    if (error == EEXIST) {
      std::cout << outputPath << ": Could not be created! It is the input file.\n";
    } else {
      std::cout << outputPath << ": Could not be written!\n";
      std::cout.flush();
      velprep::ReportSystemError("velprep-unscramble", outputPath, error);
    }
    return kExitNotWritten;
  }
  return kExitWritten;
}

}  // namespace

int main(int argc, char** argv) {
  return velprep::RunProgram("velprep-unscramble", [&](const velprep::ConsoleBuffer&) {
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "--help") {
        Usage();
        return kExitWritten;
      }
      if (arg == "--version") {
        std::cout << "velprep " << velprep::kVersion << "\n";
        return kExitWritten;
      }
    }
    if (argc != 3) {
      Usage();
      return kExitNotWritten;
    }
    return Unscramble(argv[1], argv[2]);
  });
}
