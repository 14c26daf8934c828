// The pseudo-random generator behind scrambling keys and fill bytes, and the clock that
// seeds it. Both are the project's own, so scrambled files come out the same on every
// system for the same seed; tests replace the clock to reproduce a run.
#pragma once

#include <cstdint>
#include <functional>

namespace velprep {

// A seedable generator of values uniformly spread over 0 to 32767.
class RandomGenerator {
 public:
  static constexpr std::uint16_t kMax = 32767;

  void Seed(std::uint32_t seed) { state_ = seed; }
  // The next value, 0 to 32767: bits 16 to 30 of a 32-bit linear congruential sequence.
  std::uint16_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return static_cast<std::uint16_t>((state_ >> 16) & kMax);
  }
  // The next value scaled to a byte 0 to 254; 255 never occurs.
  std::uint8_t NextByte() { return static_cast<std::uint8_t>((std::uint32_t{Next()} * 255u) / 32768u); }

 private:
  std::uint32_t state_ = 1;
};

// The current time in whole seconds.
using Clock = std::function<std::uint64_t()>;
std::uint64_t SystemClockSeconds();

}  // namespace velprep
