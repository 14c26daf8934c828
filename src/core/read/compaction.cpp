// Compacts statement text: rejoins its tokens with single blanks and leaves quoted
// strings as they are.
#include <algorithm>
#include <array>
#include <cstring>

#include "model/line.h"
#include "text/char_class.h"

namespace velprep {
namespace {

// The bytes that end a run of token bytes: white space, and the quote that opens a
// quoted part.
constexpr std::array<bool, 256> kTokenStops = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsWhiteSpace(static_cast<char>(c)) || c == '"';
  return table;
}();

// True when compaction leaves the text as it is: no white space at either end and none
// inside but single blanks. Long generated lines often are so, and this test runs over
// blocks of bytes at a time.
bool IsCompact(const std::string& text) {
  const std::size_t size = text.size();
  if (size == 0) return true;
  const unsigned char* const p = reinterpret_cast<const unsigned char*>(text.data());
  // Tab, line feed, vertical tab, form feed and carriage return are the bytes 9 to 13.
  const auto otherWhiteSpace = [](unsigned char c) -> unsigned char { return static_cast<unsigned char>(c - 9) < 5; };
  if (p[0] == ' ' || otherWhiteSpace(p[0]) || p[size - 1] == ' ' || otherWhiteSpace(p[size - 1])) return false;
  constexpr std::size_t kBlock = 64;
  for (std::size_t i = 0; i + 1 < size;) {
    const std::size_t end = std::min(size - 1, i + kBlock);
    unsigned char untidy = 0;
    for (; i < end; ++i) untidy |= otherWhiteSpace(p[i]) | ((p[i] == ' ') & (p[i + 1] == ' '));
    if (untidy) return false;
  }
  return true;
}

// Compacts a statement text where it stands, for statements that may be many megabytes
// long: its tokens joined by single blanks, trailing blanks removed. A token is a run of
// bytes up to white space, where a quoted part, white space and all, runs to its closing
// quote (an unclosed one to the end of the text). Nothing moves right: each blank written
// stands where at least one white-space byte was read. One walk along the text.
void CompactInPlace(std::string& text) {
  if (IsCompact(text)) return;
  char* const data = text.data();
  const std::size_t size = text.size();
  std::size_t write = 0;
  bool gap = false;  // white space read since the last token byte written
  for (std::size_t read = 0; read < size;) {
    const char c = data[read];
    if (IsWhiteSpace(c)) {
      gap = write > 0;
      ++read;
      continue;
    }
    if (gap) {
      data[write++] = ' ';
      gap = false;
    }
    if (c != '"') {
      // The rest of the run of token bytes, up to white space or a quote.
      do {
        data[write++] = data[read++];
      } while (read < size && !kTokenStops[static_cast<unsigned char>(data[read])]);
      continue;
    }
    const void* close = std::memchr(data + read + 1, '"', size - read - 1);
    const std::size_t end =
        close != nullptr ? static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1 : size;
    if (write != read) std::memmove(data + write, data + read, end - read);
    write += end - read;
    read = end;
  }
  while (write > 0 && data[write - 1] == ' ') --write;
  text.resize(write);
}

}  // namespace

void VelBasicCompressedLine::CompressLine() { CompactInPlace(text().str()); }

}  // namespace velprep
