// The system clock in whole seconds.
#include "scramble/random.h"

#include <chrono>

namespace velprep {

std::uint64_t SystemClockSeconds() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::seconds>(now).count());
}

}  // namespace velprep
