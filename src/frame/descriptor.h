// The one loop that writes bytes to a descriptor, for the console and for the files.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace velprep {

// Writes `count` bytes from `from` to `fd`, again after an interrupted or a partial write.
// Answers 0, or the errno of the write that failed; a write that takes no byte at all
// answers `whenNothingWritten` (the system gives no errno then).
inline int WriteToDescriptor(int fd, const char* from, std::size_t count, int whenNothingWritten) {
  while (count > 0) {
    const ssize_t n = ::write(fd, from, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : whenNothingWritten;
    from += n;
    count -= static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace velprep
