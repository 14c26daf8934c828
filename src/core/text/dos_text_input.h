// Reads a file as DOS text, the same on every platform: every carriage-return byte is
// dropped wherever it stands, and a byte 26 (control-Z) ends the input as if the file
// ended there. Lines end at a line feed. The input is read in blocks as lines are asked
// for, so nothing behind the last line asked for needs to be read. A UTF-8 byte order
// mark (EF BB BF) as the first three bytes of the input is not part of the text: editors
// save it in front of the first line, and it is passed over.
#pragma once

#include <cstddef>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

namespace velprep {

// The byte that ends DOS text (control-Z), and the UTF-8 byte order mark that is no part
// of the text in front of its first line. Every reader of a program follows them: this
// one, and the language server, which places lines in a text it holds in memory.
inline constexpr char kEndOfText = 26;
inline constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

class DosTextInput {
 public:
  explicit DosTextInput(std::istream& in, std::size_t blockSize = 1 << 18);
  // Reads bytes held in memory, in place: nothing is copied. They must stay where they
  // are while lines are read.
  explicit DosTextInput(std::string_view bytes);

  // Reads the characters up to the next line feed (taken and dropped) or up to the end
  // of the input into `line`. At the end of the input the line is empty or holds what
  // stood behind the last line feed.
  void ReadLine(std::string& line);
  // True once a read ran into the end of the input, or into a read error.
  bool AtEnd() const { return atEnd_; }
  // True when the input could not be read to its end: the stream turned bad.
  bool Failed() const { return failed_; }

 private:
  bool Fill();

  std::istream* in_ = nullptr;  // none: the bytes are `held_`
  std::string_view held_;
  std::unique_ptr<char[]> block_;
  std::size_t blockSize_ = 0;
  const char* data_ = nullptr;  // the block being read: `block_`, or the held bytes
  std::size_t pos_ = 0;
  std::size_t len_ = 0;
  bool atEnd_ = false;
  bool sawEndByte_ = false;
  bool atStart_ = true;  // no block read yet: a byte order mark may come
  bool failed_ = false;
};

}  // namespace velprep
