// The console: standard output written in large blocks. A run may print a million
// diagnostics, and the system takes a few large writes far faster than many small ones.
// All console text goes through std::cout, so the order of the text is kept; the
// buffer is emptied wherever std::cout is flushed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <streambuf>

namespace velprep {

class ConsoleBuffer : public std::streambuf {
 public:
  static constexpr std::size_t kSize = std::size_t{1} << 20;

  // `file` is left unbuffered: this buffer is the only one the text passes through.
  explicit ConsoleBuffer(std::FILE* file) : file_(file), buffer_(new char[kSize]) {
    std::setvbuf(file_, nullptr, _IONBF, 0);
    setp(buffer_.get(), buffer_.get() + kSize);
  }
  ~ConsoleBuffer() override { Drain(); }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Drain() ? 0 : -1; }

 private:
  // Writes out what the buffer holds; false when the system refused it, which is then
  // dropped as a failed write would drop it.
  bool Drain() {
    const std::size_t size = static_cast<std::size_t>(pptr() - pbase());
    const bool written = size == 0 || std::fwrite(pbase(), 1, size, file_) == size;
    setp(buffer_.get(), buffer_.get() + kSize);
    return written;
  }

  std::FILE* file_;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace velprep
