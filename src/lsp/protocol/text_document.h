// An open document as the client edits it: its text, its version, and the conversion
// between byte offsets in the text and the client's positions (line and character, the
// character counted in the negotiated encoding's code units).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace velprep::lsp {

// How a position's character is counted.
enum class PositionEncoding { kUtf16, kUtf8, kUtf32 };

struct Position {
  std::uint64_t line = 0;
  std::uint64_t character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start;
  Position end;
  bool operator==(const Range&) const = default;
};

class TextDocument {
 public:
  TextDocument(std::string text, std::int64_t version, PositionEncoding encoding);

  const std::string& text() const { return text_; }
  std::int64_t version() const { return version_; }
  void SetVersion(std::int64_t version) { version_ = version; }

  // Replaces the whole text.
  void Replace(std::string text);
  // Replaces the text between two positions (in either order; positions past a line's
  // end or past the last line are taken as those ends).
  void Edit(const Range& range, std::string_view with);

  // The byte offset of a position.
  std::size_t OffsetAt(const Position& position) const;
  // The position of a byte offset (one inside a character counts as its start).
  Position PositionAt(std::size_t offset) const;
  // The range between two byte offsets.
  Range RangeOf(std::size_t begin, std::size_t end) const { return {PositionAt(begin), PositionAt(end)}; }

  // Lines as the client counts them: ended by LF, CR LF or a lone CR.
  std::size_t LineCount() const;
  std::size_t LineStart(std::size_t line) const;
  // Where the line's text ends, in front of its line end.
  std::size_t LineEnd(std::size_t line) const;

 private:
  void IndexLines() const;
  std::size_t LineOf(std::size_t offset) const;
  // Code units of text_[from, to), both at character starts on one line.
  std::uint64_t UnitsBetween(std::size_t from, std::size_t to) const;

  std::string text_;
  std::int64_t version_;
  PositionEncoding encoding_;
  mutable std::vector<std::size_t> lineStarts_;  // empty until the lines are needed
  // The last conversion of an offset: a run of positions on one long line is converted
  // in one walk along the line instead of one walk each.
  mutable std::size_t cachedOffset_ = 0;
  mutable std::uint64_t cachedUnits_ = 0;
  mutable std::size_t cachedLine_ = static_cast<std::size_t>(-1);
};

}  // namespace velprep::lsp
