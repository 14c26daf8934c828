// The write pass: replaces the references of every line and writes its block, plainly or
// scrambled, then checks the size of the output and reports the error total.
#include <ostream>

#include "document.h"
#include "scrambler.h"

namespace velprep {

void VelBasicDocument::WriteOutput(std::ostream& out, Reporter& reporter) {
  DrawKey();  // on every run, also when nothing is scrambled
  const VelBasicString gotoKeyword("GOTO");
  const VelBasicString gosubKeyword("GOSUB");
  const VelBasicString marker("XX");
  std::uint64_t total = 0;
  // The blocks go into the file as they are, or through the byte transform.
  const bool scrambling = (options & OptScramble) != 0;
  ScramblingBuffer scrambled(scrambler, out);
  std::ostream scrambledStream(&scrambled);
  std::ostream& sink = scrambling ? scrambledStream : out;

  for (const std::unique_ptr<VelBasicLine>& line : lines) {
    ReplaceReferences(gotoKeyword, *line, reporter);
    ReplaceReferences(gosubKeyword, *line, reporter);
    ReplaceReferences(marker, *line, reporter);
    // A record for a run of empty lines gives its block once for each of them.
    for (std::uint64_t n = 0; n < line->lineCount; ++n) {
      line->WriteBlock(sink, reporter);
      if (scrambling) scrambled.EndBlock();
    }
    total += line->errors.size();
  }

  if (scrambling && scrambler.bytesCounted < kScrambledFileSize) CloseScrambledOutput(out);

  // A position that cannot be read (-1) is not taken for an oversized file.
  const std::streamoff size = out.tellp();
  if (size > static_cast<std::streamoff>(kMaxOutputBytes)) {
    reporter.Report(Diagnostic(DiagnosticKind::kOutputTooLarge));
    ++total;
  }
  reporter.Total(total);
  errorTotal = total;
}

}  // namespace velprep
