// Assembles a statement into its output block: number, blank, text, carriage return
// and line feed, then each diagnostic on a line of its own ended by a line feed.
#include <charconv>

#include "line.h"

namespace velprep {

namespace {

// The number and the blank in front of a statement; answers their length.
std::size_t NumberPrefix(std::int16_t number, char (&prefix)[8]) {
  char* const numberEnd = std::to_chars(prefix, prefix + sizeof prefix - 1, number).ptr;
  *numberEnd = ' ';
  return static_cast<std::size_t>(numberEnd + 1 - prefix);
}

}  // namespace

void VelBasicLine::AssembledLine(Reporter& reporter) {
  char prefix[8];
  const std::size_t prefixSize = NumberPrefix(number, prefix);
  // The line length counts the number (its sign included), the blank and the text.
  const std::size_t length = prefixSize + size();
  if (length > kMaxCharsPerLine) SetError(MaxCharsPerLine, reporter);  // the long line is kept whole

  // The block is built at its final size in one go: a statement and its diagnostics
  // may run to many megabytes. Where the text has room enough, it is built in place.
  const std::size_t total = length + 2 + errors.TextBytes();
  std::string& block = str();
  if (block.capacity() >= total) {
    block.insert(0, prefix, prefixSize);
  } else {
    std::string grown;
    grown.reserve(total);
    grown.append(prefix, prefixSize);
    grown.append(block);
    block.swap(grown);
  }
  block.append("\r\n");
  errors.AppendTo(block);
}

void VelBasicLine::WriteAssembledLine(std::ostream& out, Reporter& reporter) {
  char prefix[8];
  const std::size_t prefixSize = NumberPrefix(number, prefix);
  if (prefixSize + size() > kMaxCharsPerLine) SetError(MaxCharsPerLine, reporter);
  out.write(prefix, static_cast<std::streamsize>(prefixSize));
  out.write(str().data(), static_cast<std::streamsize>(size()));
  out.write("\r\n", 2);
  errors.WriteTo(out);
}

}  // namespace velprep
