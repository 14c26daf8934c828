// Compacts statement text: rejoins its tokens with single blanks and leaves quoted
// strings as they are.
#include <algorithm>
#include <cstring>

#include "model/line.h"
#include "model/token.h"

namespace velprep {
namespace {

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
// long: its tokens joined by single blanks, trailing blanks removed. No token moves
// right: each one after the first had at least one white-space character in front of
// it, where its single blank now goes.
void CompactInPlace(std::string& text) {
  if (IsCompact(text)) return;
  char* const data = text.data();
  std::size_t write = 0;
  std::size_t pos = 0;
  for (;;) {
    const TokenSpan token = ScanToken(text, pos);
    const std::size_t length = token.end - token.begin;
    if (length > 0 && write != token.begin) std::memmove(data + write, data + token.begin, length);
    write += length;
    if (token.reachedEnd) break;
    data[write++] = ' ';
    pos = token.end;
  }
  while (write > 0 && data[write - 1] == ' ') --write;
  text.resize(write);
}

}  // namespace

void VelBasicCompressedLine::CompressLine() { CompactInPlace(text().str()); }

}  // namespace velprep
