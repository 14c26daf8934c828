// In-memory text streams: a reader over a string's characters with a read position
// that can be told and moved and an end-of-data state (the tests read tokens and labels
// through it; the passes scan the text directly); and a writer that collects bytes in
// memory.
#pragma once

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace velprep {

class TextReader {
 public:
  explicit TextReader(std::string_view text) : text_(text) {}

  std::size_t Tell() const { return pos_; }
  // Moves the read position and leaves the end-of-data state.
  void Seek(std::size_t pos) {
    pos_ = pos;
    atEnd_ = false;
  }
  // Set by a reader that ran into the end of the characters.
  bool AtEnd() const { return atEnd_; }
  void MarkEnd() { atEnd_ = true; }
  std::string_view text() const { return text_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  bool atEnd_ = false;
};

class TextWriter {
 public:
  void Write(std::string_view bytes) { buffer_.append(bytes); }
  void Write(char c) { buffer_.push_back(c); }
  template <typename Integer>
  void WriteNumber(Integer value) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    buffer_.append(digits, result.ptr);
  }
  void Reserve(std::size_t n) { buffer_.reserve(n); }
  std::size_t size() const { return buffer_.size(); }
  // Hands out everything written and leaves the writer empty.
  std::string Take() { return std::move(buffer_); }

 private:
  std::string buffer_;
};

// The decimal form of a number: no leading zeros, no fill, a minus sign only if negative.
template <typename Integer>
std::string DecimalText(Integer value) {
  TextWriter w;
  w.WriteNumber(value);
  return w.Take();
}

}  // namespace velprep
