// The console: standard output written in large blocks. A run may print a million
// diagnostics, and the system takes a few large writes far faster than many small ones.
// All console text goes through std::cout, so the order of the text is kept; the
// buffer is emptied wherever std::cout is flushed. A write the system refuses is
// remembered, so that the run can report it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <streambuf>

namespace velprep {

class ConsoleBuffer : public std::streambuf {
 public:
  static constexpr std::size_t kSize = std::size_t{1} << 20;

  explicit ConsoleBuffer(int fd) : fd_(fd), buffer_(new char[kSize]) { setp(buffer_.get(), buffer_.get() + kSize); }
  ~ConsoleBuffer() override { Drain(); }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  // The errno of the first write the system refused, or 0.
  int Error() const { return error_; }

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
  // Writes out what the buffer holds; false once the system refused a write. After a
  // failure the text is dropped, as a failed write drops it.
  bool Drain() {
    const char* from = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    while (left > 0 && error_ == 0) {
      const ssize_t n = ::write(fd_, from, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error_ = n < 0 ? errno : EIO;
        break;
      }
      from += n;
      left -= static_cast<std::size_t>(n);
    }
    setp(buffer_.get(), buffer_.get() + kSize);
    return error_ == 0;
  }

  int fd_;
  int error_ = 0;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace velprep
