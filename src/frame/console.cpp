// The console of a program: see console.h.
#include "console.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "descriptor.h"

namespace velprep {
namespace {

constexpr std::size_t kOutBufferSize = std::size_t{1} << 20;
constexpr std::size_t kErrBufferSize = std::size_t{1} << 16;

// Answers 0 or the errno of the write that failed.
int WriteAll(int fd, std::string_view bytes) { return WriteToDescriptor(fd, bytes.data(), bytes.size(), EIO); }

}  // namespace

Console::Console(std::string_view program, bool errorLost)
    : program_(program),
      outBuffer_(STDOUT_FILENO, kOutBufferSize),
      out_(&outBuffer_),
      errBuffer_(STDERR_FILENO, kErrBufferSize),
      err_(&errBuffer_) {
  if (errorLost) errBuffer_.MarkClosed();
  // Standard error is written at once, after what standard output holds.
  err_.tie(&out_);
  err_.setf(std::ios_base::unitbuf);
}

void Console::Problem(std::string_view text) {
  std::string line = program_;
  line.append(": ").append(text).append("\n");
  err_.write(line.data(), static_cast<std::streamsize>(line.size()));
}

void Console::SystemError(std::string_view name, int error) {
  std::string text(name);
  text.append(": ").append(std::strerror(error));
  Problem(text);
}

bool Console::WriteOutNow(std::string_view bytes) {
  out_.flush();
  if (outBuffer_.Error() != 0) return false;
  const int error = WriteAll(STDOUT_FILENO, bytes);
  outBuffer_.Failed(error);
  return error == 0;
}

void Console::WriteWithoutConsole(std::string_view program, std::string_view text) {
  std::string line(program);
  line.append(": ").append(text).append("\n");
  WriteAll(STDERR_FILENO, line);
}

}  // namespace velprep
