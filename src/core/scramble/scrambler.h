// The byte transform of scrambled output. Each byte is rotated left, mixed with one
// byte of the 8-byte key and chained to the scrambled byte before it; the reader on the
// target undoes it from the same start state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>

namespace velprep {

// The chain byte that the first transformed byte of a file is chained to. The reader
// on the target must start from the same value.
inline constexpr std::uint8_t kInitialChainByte = 0xA5;

// Where the key stands in a scrambled file, and the sizes that short files are filled to.
inline constexpr std::size_t kKeyOffset = 300;
inline constexpr std::size_t kKeySize = 8;
inline constexpr std::uint8_t kEndMarker = 3;  // ASCII end-of-text
inline constexpr std::uint32_t kScrambledFileSize = 1024;

struct ScramblerState {
  std::uint16_t rotation = 0;  // cycles 1 to 7
  std::uint16_t keyIndex = 0;  // cycles 1 to 8
  std::uint8_t chainByte = kInitialChainByte;

  // Advances the state and answers the scrambled form of `plain`.
  std::uint8_t Scramble(std::uint8_t plain, const std::uint8_t* key);
  // Advances the state and answers the plain form of `scrambled`.
  std::uint8_t Unscramble(std::uint8_t scrambled, const std::uint8_t* key);
};

// The scrambling of one output file, owned by the run that writes it: the key, the
// transform's state, which runs on from line to line into the closing of the file, and
// the bytes counted so far.
struct Scrambler {
  std::array<std::uint8_t, kKeySize> key{};
  ScramblerState state;
  // The bytes of the file so far, key included, up to the end marker. A file that ends
  // before its key is first filled up to the key; it then counts one byte more than it
  // holds, so the fill behind the key, which is not counted, ends it at 1024 bytes.
  std::uint64_t bytesCounted = 0;

  std::uint8_t Scramble(std::uint8_t plain) { return state.Scramble(plain, key.data()); }
};

// The bytes of the output blocks on their way into a scrambled file: each one goes
// through the transform, and the key goes in front of the 301st byte of the file. A byte
// 0xFF ends what its block contributes; EndBlock starts the next block afresh.
class ScramblingBuffer : public std::streambuf {
 public:
  ScramblingBuffer(Scrambler& scrambler, std::ostream& file) : scrambler_(scrambler), file_(file) {}
  void EndBlock() { cut_ = false; }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int_type overflow(int_type c) override;

 private:
  Scrambler& scrambler_;
  std::ostream& file_;
  bool cut_ = false;  // a byte 0xFF was met in this block
};

// Undoes a scrambled file from its start, block by block, so that a file larger than
// memory can be undone: the key's bytes take no part in the chain, and a file of 1024 or
// 1025 bytes ends at its end marker.
class Unscrambler {
 public:
  // `key`: the file's kKeySize bytes at kKeyOffset. `endsAtMarker`: the file is one of
  // 1024 or 1025 bytes; in a longer one a byte 3 is text like any other.
  Unscrambler(std::string_view key, bool endsAtMarker);
  // Appends the plain bytes of the file's next `block` to `plain`; answers false when the
  // end marker was met, and nothing behind it counts.
  bool Undo(std::string_view block, std::string& plain);

 private:
  std::uint8_t key_[kKeySize];
  bool endsAtMarker_;
  ScramblerState state_;
  std::uint64_t position_ = 0;  // in the file, of the next block's first byte
};

// Undoes a scrambled file: skips the key, undoes the transform and stops at the end of
// the file, or, in a file of 1024 or 1025 bytes, at the end marker.
struct UnscrambleResult {
  bool hasKey = false;  // false: the file is too short to hold its key
  bool sawEndMarker = false;
  std::string plain;
};
UnscrambleResult UnscrambleFile(std::string_view file);

}  // namespace velprep
