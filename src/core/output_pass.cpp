// The write pass: resolves the references of every line, assembles it and writes it,
// plainly or scrambled, then checks the size of the output and prints the error total.
#include <iostream>

#include "document.h"
#include "scrambler.h"

namespace velprep {

void VelBasicDocument::ResolveLabels(std::ostream& out) {
  SetKeyCode(keyCode.data());  // on every run, also when nothing is scrambled
  const VelBasicString gotoKeyword("GOTO");
  const VelBasicString gosubKeyword("GOSUB");
  const VelBasicString marker("XX");
  std::uint64_t total = 0;

  for (const std::unique_ptr<VelBasicLine>& line : lines) {
    SearchAndReplace(gotoKeyword, *line);
    SearchAndReplace(gosubKeyword, *line);
    SearchAndReplace(marker, *line);
    if (options & OptScramble) {
      line->AssembledLine();
      EncryptionData(*line, out);
    } else {
      line->WriteAssembledLine(out);  // a long block is not built only to be written
    }
    total += line->errors.size();
  }

  if ((options & OptScramble) && bytesWritten < kScrambledFileSize) CloseScrambledOutput(out);

  // A position that cannot be read (-1) is not taken for an oversized file.
  const std::streamoff size = out.tellp();
  if (size > static_cast<std::streamoff>(kMaxOutputBytes)) {
    std::cout << "**Error** Maximum Output File Size Reached(" << kMaxOutputBytes << " Bytes)!\n";
    ++total;
  }
  std::cout << "Total Errors:  " << total << '\n';
  std::cout.flush();
  errorTotal = total;
}

}  // namespace velprep
