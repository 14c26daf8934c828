// A reader over a text in memory with a read position that can be told and moved and an
// end-of-data state: the tests read tokens and labels through it, one after the other,
// where the passes scan the text directly.
#pragma once

#include <cstddef>
#include <string_view>

#include "model/token.h"

namespace velprep::testing {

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

// Reads one token at the read position into `token`, which is emptied first. Puts the
// reader into its end-of-data state when the read ran into the end of the text.
TextReader& operator>>(TextReader& in, VelBasicToken& token);

// Reads a label at the read position into `label`, which is emptied first; it stays
// empty when the text there holds no label.
TextReader& operator>>(TextReader& in, VelBasicLabel& label);

}  // namespace velprep::testing
