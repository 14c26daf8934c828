// Compacts statement text: rejoins its tokens with single blanks and leaves quoted
// strings as they are.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
bool IsCompact(std::string_view text) {
  const std::size_t size = text.size();
  if (size == 0) return true;
  const unsigned char* const p = reinterpret_cast<const unsigned char*>(text.data());
  // Tab, line feed, vertical tab, form feed and carriage return are the bytes 9 to 13.
  const auto otherWhiteSpace = [](unsigned char c) -> unsigned char { return static_cast<unsigned char>(c - 9) < 5; };
  if (p[0] == ' ' || otherWhiteSpace(p[0]) || p[size - 1] == ' ' || otherWhiteSpace(p[size - 1])) return false;
#if defined(__SSE2__)
  // Sixteen places at a time, each with the byte behind it; the last places from a copy
  // padded with zero bytes, which are neither white space nor blanks.
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i four = _mm_set1_epi8(4);
  const __m128i blank = _mm_set1_epi8(' ');
  const auto untidy = [&](const unsigned char* at) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
    const __m128i fromNine = _mm_sub_epi8(here, nine);
    const __m128i other = _mm_cmpeq_epi8(_mm_min_epu8(fromNine, four), fromNine);
    const __m128i blanks = _mm_and_si128(_mm_cmpeq_epi8(here, blank), _mm_cmpeq_epi8(next, blank));
    return _mm_movemask_epi8(_mm_or_si128(other, blanks)) != 0;
  };
  std::size_t i = 0;
  for (; i + 17 <= size; i += 16) {
    if (untidy(p + i)) return false;
  }
  unsigned char rest[32] = {};
  std::memcpy(rest, p + i, size - i);
  return !untidy(rest);
#else
  constexpr std::size_t kBlock = 64;
  for (std::size_t i = 0; i + 1 < size;) {
    const std::size_t end = std::min(size - 1, i + kBlock);
    unsigned char untidy = 0;
    for (; i < end; ++i) untidy |= otherWhiteSpace(p[i]) | ((p[i] == ' ') & (p[i + 1] == ' '));
    if (untidy) return false;
  }
  return true;
#endif
}

// Compacts a statement text where it stands, for statements that may be many megabytes
// long: its tokens joined by single blanks, trailing blanks removed. A token is a run of
// bytes up to white space, where a quoted part, white space and all, runs to its closing
// quote (an unclosed one to the end of the text). Nothing moves right: each blank written
// stands where at least one white-space byte was read. One walk along the text.
void CompactInPlace(std::string& text) {
  char* const data = text.data();
  const std::size_t size = text.size();
  // An indented statement is often compact behind its indentation: it then only moves.
  std::size_t indent = 0;
  while (indent < size && IsWhiteSpace(data[indent])) ++indent;
  if (IsCompact(std::string_view(text).substr(indent))) {
    if (indent > 0) text.erase(0, indent);
    return;
  }
  std::size_t write = 0;
  bool gap = false;  // white space read since the last token byte written
  for (std::size_t read = 0; read < size;) {
    const char c = data[read];
    if (IsWhiteSpace(c)) {
      gap = write > 0;
      do {
        ++read;
      } while (read < size && IsWhiteSpace(data[read]));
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
