// Scrambled output: the per-run key, the byte transform, the key's place in front of the
// 301st byte of the file, and the end marker and fill that close a short file.
#include "scramble/scrambler.h"

#include <cstring>
#include <ostream>

#include "model/document.h"

namespace velprep {
namespace {

std::uint8_t RotateLeft(std::uint8_t value, unsigned by) {
  return static_cast<std::uint8_t>((value << by) | (value >> (8 - by)));
}
std::uint8_t RotateRight(std::uint8_t value, unsigned by) {
  return static_cast<std::uint8_t>((value >> by) | (value << (8 - by)));
}

// The 301st byte of the file is the first one behind the key.
constexpr std::uint64_t kKeyPosition = kKeyOffset + 1;

void Put(std::ostream& out, std::uint8_t byte) { out.put(static_cast<char>(byte)); }

}  // namespace

std::uint8_t ScramblerState::Scramble(std::uint8_t plain, const std::uint8_t* key) {
  rotation = rotation + 1 >= 8 ? 1 : rotation + 1;
  keyIndex = keyIndex + 1 >= 9 ? 1 : keyIndex + 1;
  const std::uint8_t scrambled = RotateLeft(plain, rotation) ^ key[keyIndex - 1] ^ chainByte;
  chainByte = scrambled;
  return scrambled;
}

std::uint8_t ScramblerState::Unscramble(std::uint8_t scrambled, const std::uint8_t* key) {
  rotation = rotation + 1 >= 8 ? 1 : rotation + 1;
  keyIndex = keyIndex + 1 >= 9 ? 1 : keyIndex + 1;
  const std::uint8_t mixed = scrambled ^ key[keyIndex - 1] ^ chainByte;
  chainByte = scrambled;
  return RotateRight(mixed, rotation);
}

void VelBasicDocument::DrawKey() {
  random.Seed(static_cast<std::uint32_t>(clock() & 0xFFFF));
  for (std::uint8_t& byte : scrambler.key) byte = random.NextByte();
}

std::streamsize ScramblingBuffer::xsputn(const char* bytes, std::streamsize count) {
  // The bytes go out in pieces through a buffer of fixed size: the stream would take an
  // allocation that fails for a write that failed, and lose the rest of the file unseen.
  char scrambled[4096];
  std::size_t filled = 0;
  std::uint64_t& counted = scrambler_.bytesCounted;
  for (std::streamsize i = 0; i < count && !cut_; ++i) {
    const auto plain = static_cast<std::uint8_t>(bytes[i]);
    if (plain == 0xFF) {
      cut_ = true;
      break;
    }
    if (filled + kKeySize + 1 > sizeof scrambled) {
      file_.write(scrambled, static_cast<std::streamsize>(filled));
      filled = 0;
    }
    ++counted;
    const char s = static_cast<char>(scrambler_.Scramble(plain));
    if (counted == kKeyPosition) {
      std::memcpy(scrambled + filled, scrambler_.key.data(), kKeySize);
      filled += kKeySize;
      counted += kKeySize;
    }
    scrambled[filled++] = s;
  }
  file_.write(scrambled, static_cast<std::streamsize>(filled));
  return count;
}

ScramblingBuffer::int_type ScramblingBuffer::overflow(int_type c) {
  if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
  const char byte = traits_type::to_char_type(c);
  xsputn(&byte, 1);
  return c;
}

void VelBasicDocument::CloseScrambledOutput(std::ostream& out) {
  std::uint64_t& counted = scrambler.bytesCounted;
  const char endMarker = static_cast<char>(scrambler.Scramble(kEndMarker));
  // As the 301st byte the marker would stand where the key goes: it follows the key.
  const bool heldBack = counted == kKeyOffset;
  if (!heldBack) {
    out.put(endMarker);
    ++counted;
  }
  if (counted < kKeyPosition) {
    random.Seed(static_cast<std::uint32_t>(clock() & 0xFFFF));
    for (std::uint64_t n = counted; n < kKeyOffset; ++n) Put(out, random.NextByte());
    // One more than the 300 bytes now in the file: such a file ends at 1024 bytes.
    counted = kKeyPosition;
    out.write(reinterpret_cast<const char*>(scrambler.key.data()), kKeySize);
    counted += kKeySize;
  }
  if (heldBack) {
    out.put(endMarker);
    ++counted;
  }
  for (std::uint64_t n = counted; n < kScrambledFileSize + 1; ++n) Put(out, random.NextByte());
}

Unscrambler::Unscrambler(std::string_view key, bool endsAtMarker) : endsAtMarker_(endsAtMarker) {
  for (std::size_t i = 0; i < kKeySize; ++i) key_[i] = static_cast<std::uint8_t>(key[i]);
}

bool Unscrambler::Undo(std::string_view block, std::string& plain) {
  const std::uint64_t start = position_;
  position_ += block.size();
  for (std::size_t i = 0; i < block.size(); ++i) {
    const std::uint64_t at = start + i;
    if (at >= kKeyOffset && at < kKeyOffset + kKeySize) continue;  // the key takes no part in the chain
    const std::uint8_t byte = state_.Unscramble(static_cast<std::uint8_t>(block[i]), key_);
    if (endsAtMarker_ && byte == kEndMarker) return false;
    plain.push_back(static_cast<char>(byte));
  }
  return true;
}

UnscrambleResult UnscrambleFile(std::string_view file) {
  UnscrambleResult result;
  if (file.size() < kKeyOffset + kKeySize) return result;
  result.hasKey = true;
  Unscrambler unscrambler(file.substr(kKeyOffset, kKeySize), file.size() <= kScrambledFileSize + 1);
  result.sawEndMarker = !unscrambler.Undo(file, result.plain);
  return result;
}

}  // namespace velprep
