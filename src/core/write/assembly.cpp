// Writes a statement's output block: number, blank, text, carriage return and line feed,
// then each diagnostic on a line of its own ended by a line feed. The plain and the
// scrambled output both get their blocks from here.
#include <charconv>
#include <cstring>
#include <ostream>

#include "model/line.h"

namespace velprep {

void VelBasicLine::WriteBlock(std::ostream& out, Reporter& reporter, SourcePlaces* places,
                              std::string_view fileSuffix) {
  char prefix[8];
  char* const numberEnd = std::to_chars(prefix, prefix + sizeof prefix - 1, number).ptr;
  *numberEnd = ' ';
  const std::size_t prefixSize = static_cast<std::size_t>(numberEnd + 1 - prefix);
  // The line length counts the number (its sign included), the blank and the text; a
  // long line is reported and written whole.
  if (prefixSize + text_.size() > kMaxCharsPerLine) SetError(DiagnosticKind::kMaxCharsPerLine, reporter, places);
  // A statement's line, as nearly all are, goes out in one write.
  char whole[kMaxCharsPerLine + 16];
  if (prefixSize + text_.size() + 2 <= sizeof whole) {
    std::memcpy(whole, prefix, prefixSize);
    std::memcpy(whole + prefixSize, text_.str().data(), text_.size());
    std::memcpy(whole + prefixSize + text_.size(), "\r\n", 2);
    out.write(whole, static_cast<std::streamsize>(prefixSize + text_.size() + 2));
  } else {
    out.write(prefix, static_cast<std::streamsize>(prefixSize));
    out.write(text_.str().data(), static_cast<std::streamsize>(text_.size()));
    out.write("\r\n", 2);
  }
  if (!errors.empty()) errors.WriteTo(out, fileSuffix);
}

}  // namespace velprep
