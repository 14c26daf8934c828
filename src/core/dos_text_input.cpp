// DOS text input over a byte stream.
#include "dos_text_input.h"

#include <cstring>

namespace velprep {
namespace {

constexpr char kEndOfText = 26;  // control-Z

// Appends [from, to) to `line` less every carriage return.
void AppendWithoutCarriageReturns(std::string& line, const char* from, const char* to) {
  while (from < to) {
    const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(to - from));
    const char* stop = cr ? static_cast<const char*>(cr) : to;
    line.append(from, stop);
    from = cr ? stop + 1 : to;
  }
}

}  // namespace

DosTextInput::DosTextInput(std::istream& in, std::size_t blockSize)
    : in_(in), block_(new char[blockSize]), blockSize_(blockSize) {}

bool DosTextInput::Fill() {
  if (sawEndByte_) return false;
  in_.read(block_.get(), static_cast<std::streamsize>(blockSize_));
  len_ = static_cast<std::size_t>(in_.gcount());
  pos_ = 0;
  if (len_ == 0) return false;
  // Whatever follows a control-Z is never handed out.
  if (const void* end = std::memchr(block_.get(), kEndOfText, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const char*>(end) - block_.get());
    sawEndByte_ = true;
  }
  return true;
}

void DosTextInput::ReadLine(std::string& line) {
  line.clear();
  bool reserved = false;
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      atEnd_ = true;
      return;
    }
    const char* from = block_.get() + pos_;
    const char* to = block_.get() + len_;
    const void* lf = std::memchr(from, '\n', len_ - pos_);
    if (lf) {
      const char* stop = static_cast<const char*>(lf);
      AppendWithoutCarriageReturns(line, from, stop);
      pos_ = static_cast<std::size_t>(stop - block_.get()) + 1;
      return;
    }
    AppendWithoutCarriageReturns(line, from, to);
    pos_ = len_;
    if (!reserved) {
      // A line longer than a block may be megabytes long: room for the rest of the
      // input, where the stream can tell its size, saves moving it again and again.
      reserved = true;
      const std::streamsize rest = in_.rdbuf()->in_avail();
      if (rest > 0) line.reserve(line.size() + static_cast<std::size_t>(rest));
    }
  }
}

}  // namespace velprep
