// Writes a statement's output block: number, blank, text, carriage return and line feed,
// then each diagnostic on a line of its own ended by a line feed. The plain and the
// scrambled output both get their blocks from here.
#include <charconv>
#include <cstring>
#include <ostream>

#include "model/line.h"

namespace velprep {

namespace {

// Hands `bytes` to the stream's buffer, as the stream's write would, less the checks
// that a stream without a tied stream or exceptions does not need.
void Put(std::ostream& out, const char* bytes, std::size_t size) {
  const auto count = static_cast<std::streamsize>(size);
  if (out.good() && out.rdbuf()->sputn(bytes, count) != count) out.setstate(std::ios::badbit);
}

}  // namespace

void VelBasicLine::WriteBlock(std::ostream& out, Reporter& reporter, SourcePlaces* places,
                              std::string_view fileSuffix) {
  // A statement's line, as nearly all are, is put together here and goes out in one
  // write: the number, a blank, the text, carriage return and line feed.
  char whole[kMaxCharsPerLine + 16];
  char* const numberEnd = std::to_chars(whole, whole + 7, number).ptr;
  *numberEnd = ' ';
  const std::size_t prefixSize = static_cast<std::size_t>(numberEnd + 1 - whole);
  // The line length counts the number (its sign included), the blank and the text; a
  // long line is reported and written whole.
  if (prefixSize + text_.size() > kMaxCharsPerLine) SetError(DiagnosticKind::kMaxCharsPerLine, reporter, places);
  if (prefixSize + text_.size() + 2 <= sizeof whole) {
    std::memcpy(whole + prefixSize, text_.str().data(), text_.size());
    std::memcpy(whole + prefixSize + text_.size(), "\r\n", 2);
    Put(out, whole, prefixSize + text_.size() + 2);
  } else {
    Put(out, whole, prefixSize);
    Put(out, text_.str().data(), text_.size());
    Put(out, "\r\n", 2);
  }
  if (!errors.empty()) errors.WriteTo(out, fileSuffix);
}

}  // namespace velprep
