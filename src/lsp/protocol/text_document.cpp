// Open documents: their text, edits by range, and positions in UTF-16, UTF-8 or UTF-32
// code units. The text is UTF-8 as the client sent it; a byte that starts no valid
// sequence counts as one character.
#include "protocol/text_document.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace velprep::lsp {
namespace {

// The length of the character at `pos` of `text`, which ends at `end`: its UTF-8
// sequence, or 1 for a byte that starts no complete sequence.
std::size_t SequenceLength(const std::string& text, std::size_t pos, std::size_t end) {
  const unsigned char lead = static_cast<unsigned char>(text[pos]);
  std::size_t length = 1;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
  }
  if (pos + length > end) return 1;
  for (std::size_t i = 1; i < length; ++i) {
    if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
  }
  return length;
}

// The start of the character that holds `offset`, looking no further back than `floor`.
std::size_t CharacterStart(const std::string& text, std::size_t offset, std::size_t floor, std::size_t end) {
  for (std::size_t back = 1; back <= 3 && offset >= floor + back; ++back) {
    if (SequenceLength(text, offset - back, end) > back) return offset - back;
  }
  return offset;
}

}  // namespace

TextDocument::TextDocument(std::string text, std::int64_t version, PositionEncoding encoding)
    : text_(std::move(text)), version_(version), encoding_(encoding) {}

void TextDocument::Replace(std::string text) {
  text_ = std::move(text);
  lineStarts_.clear();
  cachedLine_ = static_cast<std::size_t>(-1);
}

void TextDocument::Edit(const Range& range, std::string_view with) {
  std::size_t begin = OffsetAt(range.start);
  std::size_t end = OffsetAt(range.end);
  if (end < begin) std::swap(begin, end);
  text_.replace(begin, end - begin, with);
  lineStarts_.clear();
  cachedLine_ = static_cast<std::size_t>(-1);
}

void TextDocument::IndexLines() const {
  if (!lineStarts_.empty()) return;
  lineStarts_.push_back(0);
  const char* const data = text_.data();
  const std::size_t size = text_.size();
  // Line ends are rare against the rest of the text: jump from one to the next. The next
  // carriage return is looked for again only once it is passed, so a text without any
  // is searched for one once, not once a line.
  const auto next = [&](char c, std::size_t from) {
    const void* found = std::memchr(data + from, c, size - from);
    return found == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(found) - data);
  };
  std::size_t lf = next('\n', 0);
  std::size_t cr = next('\r', 0);
  for (std::size_t pos = 0; pos < size;) {
    if (lf < pos) lf = next('\n', pos);
    if (cr < pos) cr = next('\r', pos);
    std::size_t at = std::min(lf, cr);
    if (at == size) break;
    ++at;
    if (data[at - 1] == '\r' && at < size && data[at] == '\n') ++at;
    lineStarts_.push_back(at);
    pos = at;
  }
}

std::size_t TextDocument::LineCount() const {
  IndexLines();
  return lineStarts_.size();
}

std::size_t TextDocument::LineStart(std::size_t line) const {
  IndexLines();
  return line < lineStarts_.size() ? lineStarts_[line] : text_.size();
}

std::size_t TextDocument::LineEnd(std::size_t line) const {
  IndexLines();
  if (line + 1 >= lineStarts_.size()) return text_.size();
  std::size_t end = lineStarts_[line + 1];
  if (end > lineStarts_[line] && text_[end - 1] == '\n') --end;
  if (end > lineStarts_[line] && text_[end - 1] == '\r') --end;
  return end;
}

std::size_t TextDocument::LineOf(std::size_t offset) const {
  IndexLines();
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  return static_cast<std::size_t>(after - lineStarts_.begin()) - 1;
}

std::uint64_t TextDocument::UnitsBetween(std::size_t from, std::size_t to) const {
  if (encoding_ == PositionEncoding::kUtf8) return to - from;
  std::uint64_t units = 0;
  for (std::size_t pos = from; pos < to;) {
    const std::size_t length = SequenceLength(text_, pos, to);
    units += (length == 4 && encoding_ == PositionEncoding::kUtf16) ? 2 : 1;
    pos += length;
  }
  return units;
}

std::size_t TextDocument::OffsetAt(const Position& position) const {
  IndexLines();
  if (position.line >= lineStarts_.size()) return text_.size();
  const std::size_t line = static_cast<std::size_t>(position.line);
  const std::size_t end = LineEnd(line);
  std::size_t pos = lineStarts_[line];
  if (encoding_ == PositionEncoding::kUtf8) {
    pos = position.character >= end - pos ? end : pos + static_cast<std::size_t>(position.character);
    // A position inside a character counts as its start.
    return pos < end ? CharacterStart(text_, pos, lineStarts_[line], end) : pos;
  }
  std::uint64_t units = 0;
  while (pos < end && units < position.character) {
    const std::size_t length = SequenceLength(text_, pos, end);
    const std::uint64_t width = (length == 4 && encoding_ == PositionEncoding::kUtf16) ? 2 : 1;
    if (units + width > position.character) break;  // inside a surrogate pair
    units += width;
    pos += length;
  }
  return pos;
}

Position TextDocument::PositionAt(std::size_t offset) const {
  offset = std::min(offset, text_.size());
  const std::size_t line = LineOf(offset);
  const std::size_t start = lineStarts_[line];
  const std::size_t lineEnd = LineEnd(line);
  // An offset inside a character counts as its start.
  if (offset < lineEnd) offset = CharacterStart(text_, offset, start, lineEnd);
  const std::size_t end = std::max(start, std::min(offset, lineEnd));
  std::uint64_t units;
  if (line == cachedLine_ && cachedOffset_ <= end) {
    units = cachedUnits_ + UnitsBetween(cachedOffset_, end);
  } else {
    units = UnitsBetween(start, end);
  }
  cachedLine_ = line;
  cachedOffset_ = end;
  cachedUnits_ = units;
  return {line, units};
}

}  // namespace velprep::lsp
