// Token and label scanning over a text.
#include "model/token.h"

#include <array>
#include <cstring>

#include "text/char_class.h"

namespace velprep {

namespace {

// The bytes that stop the scan of a token: white space, and the quote that opens a
// quoted part.
constexpr std::array<bool, 256> kTokenStops = [] {
  std::array<bool, 256> table{};
  for (int c = 0; c < 256; ++c) table[c] = IsWhiteSpace(static_cast<char>(c)) || c == '"';
  return table;
}();

}  // namespace

TokenSpan ScanToken(std::string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  const char* const data = text.data();
  while (pos < size && IsWhiteSpace(data[pos])) ++pos;
  const std::size_t begin = pos;
  for (;;) {
    while (pos < size && !kTokenStops[static_cast<unsigned char>(data[pos])]) ++pos;
    if (pos == size) return {begin, pos, true};
    if (data[pos] != '"') return {begin, pos, false};
    // A quoted part runs to its closing quote, white space and all; an unclosed one
    // runs to the end of the text.
    const void* close = std::memchr(data + pos + 1, '"', size - pos - 1);
    if (close == nullptr) return {begin, size, true};
    pos = static_cast<std::size_t>(static_cast<const char*>(close) - data) + 1;
  }
}

std::size_t LabelRunEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsLabelChar(text[pos])) ++pos;
  return pos;
}

LabelSpan ScanLabel(std::string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  // Only blanks may stand in front of a label; a tab there means the line has none.
  while (pos < size && text[pos] == ' ') ++pos;
  const std::size_t begin = pos;
  if (pos < size && IsDigit(text[pos])) {
    while (pos < size && !IsWhiteSpace(text[pos])) ++pos;
    return {begin, pos, pos == size};
  }
  pos = LabelRunEnd(text, pos);
  if (pos == size) return {begin, begin, true};
  if (text[pos] != ':') return {begin, begin, false};
  return {begin, pos, false};
}

}  // namespace velprep
