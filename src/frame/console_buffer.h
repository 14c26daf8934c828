// A buffer in front of one of the standard descriptors, written out in large blocks. A run
// may print a million diagnostics, and the system takes a few large writes far faster than
// many small ones. A write the system refuses is remembered, so that the program can
// report it.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <memory>
#include <streambuf>

#include "descriptor.h"

namespace velprep {

class ConsoleBuffer : public std::streambuf {
 public:
  ConsoleBuffer(int fd, std::size_t size) : fd_(fd), size_(size), buffer_(new char[size]) {
    setp(buffer_.get(), buffer_.get() + size_);
  }
  ~ConsoleBuffer() override { Drain(); }
  ConsoleBuffer(const ConsoleBuffer&) = delete;
  ConsoleBuffer& operator=(const ConsoleBuffer&) = delete;

  // The errno of the first write the system refused, or 0.
  int Error() const { return error_; }
  // Remembers a failed write made past the buffer.
  void Failed(int error) {
    if (error_ == 0) error_ = error;  // 0 leaves it as it is
  }
  // The descriptor was closed when the program started (and now leads nowhere): whatever
  // is written to it from now on counts as refused.
  void MarkClosed() { closed_ = true; }

 protected:
  int_type overflow(int_type c) override {
    if (!Drain()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Drain() ? 0 : -1; }
  // A piece as large as the buffer goes out at once behind what the buffer holds, without
  // being copied into it first.
  std::streamsize xsputn(const char* from, std::streamsize count) override {
    const std::size_t size = static_cast<std::size_t>(count);
    if (size < size_) return std::streambuf::xsputn(from, count);
    if (!Drain()) return 0;
    if (closed_) error_ = EBADF;
    if (error_ == 0) error_ = WriteToDescriptor(fd_, from, size, EIO);
    return error_ == 0 ? count : 0;
  }

 private:
  // Writes out what the buffer holds; false once the system refused a write. After a
  // failure the text is dropped, as a failed write drops it.
  bool Drain() {
    const char* from = pbase();
    std::size_t left = static_cast<std::size_t>(pptr() - pbase());
    if (left > 0 && closed_ && error_ == 0) error_ = EBADF;
    if (left > 0 && error_ == 0) error_ = WriteToDescriptor(fd_, from, left, EIO);
    setp(buffer_.get(), buffer_.get() + size_);
    return error_ == 0;
  }

  int fd_;
  std::size_t size_;
  int error_ = 0;
  bool closed_ = false;
  std::unique_ptr<char[]> buffer_;
};

}  // namespace velprep
