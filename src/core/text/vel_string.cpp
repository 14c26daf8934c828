// Comparison, search and hashing that treat the two letter cases alike.
#include "text/vel_string.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/char_class.h"

namespace velprep {
namespace {

// The eight bytes of `word` with the letters a to z made upper-case, all at once: a byte
// is a lower-case letter when its low seven bits lie from 'a' to 'z' and its top bit is
// clear; its bit 0x20 then goes.
std::uint64_t UpperCaseWord(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  constexpr std::uint64_t kTops = 0x8080808080808080ULL;
  const std::uint64_t low = word & ~kTops;
  const std::uint64_t fromA = low + (0x80 - 'a') * kOnes;      // top bit: at least 'a'
  const std::uint64_t pastZ = low + (0x80 - 'z' - 1) * kOnes;  // top bit: past 'z'
  const std::uint64_t lower = fromA & ~pastZ & ~word & kTops;
  return word ^ (lower >> 2);
}

// Eight bytes at a time, then the rest one by one.
bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  std::size_t i = 0;
  for (; i + 8 <= a.size(); i += 8) {
    std::uint64_t x;
    std::uint64_t y;
    std::memcpy(&x, a.data() + i, 8);
    std::memcpy(&y, b.data() + i, 8);
    if (x != y && UpperCaseWord(x) != UpperCaseWord(y)) return false;
  }
  for (; i < a.size(); ++i) {
    if (a[i] != b[i] && ToUpper(a[i]) != ToUpper(b[i])) return false;
  }
  return true;
}

}  // namespace

void VelBasicString::Replace(std::size_t pos, std::size_t count, std::string_view with) {
  if (pos > data_.size()) pos = data_.size();
  data_.replace(pos, count, with);
}

void VelBasicString::Remove(std::size_t pos, std::size_t count) {
  if (pos < data_.size()) data_.erase(pos, count);
}

std::size_t VelBasicString::Find(std::string_view what, std::size_t from) const { return TextFind(data_, what, from); }

void VelBasicString::StripTrailing(char c) {
  const std::size_t keep = data_.find_last_not_of(c);
  data_.erase(keep == std::string::npos ? 0 : keep + 1);
}

std::size_t VelBasicString::Hash() const { return TextHash(data_); }

bool operator==(const VelBasicString& a, const VelBasicString& b) { return TextEquals(a.data_, b.data_); }
bool operator==(const VelBasicString& a, std::string_view b) { return TextEquals(a.data_, b); }

bool TextEqualsOfOneLength(const char* a, const char* b, std::size_t size) {
  return EqualsIgnoringCase(std::string_view(a, size), std::string_view(b, size));
}

std::size_t TextFind(std::string_view text, std::string_view what, std::size_t from) {
  return TextSearcher(what).Find(text, from);
}

TextSearcher::TextSearcher(std::string_view what) : what_(what) {
  if (what.empty()) return;
  const auto fold = [](char c, unsigned char& mask, unsigned char& value) {
    mask = IsLetter(c) ? 0x20 : 0;
    value = static_cast<unsigned char>(static_cast<unsigned char>(c) | mask);
  };
  fold(what.front(), firstMask_, firstValue_);
  fold(what.back(), lastMask_, lastValue_);
  if (what.size() <= sizeof(std::uint64_t)) {
    unsigned char masks[8] = {};
    unsigned char values[8] = {};
    unsigned char bytes[8] = {};
    for (std::size_t i = 0; i < what.size(); ++i) {
      fold(what[i], masks[i], values[i]);
      bytes[i] = 0xFF;
    }
    std::memcpy(&wordMask_, masks, sizeof masks);
    std::memcpy(&wordValue_, values, sizeof values);
    std::memcpy(&wordBytes_, bytes, sizeof bytes);
  }
}

// Out of the search's loop, which then keeps its constants in registers: a candidate is
// rare next to the places tested.
[[gnu::noinline]] bool TextSearcher::MatchesAt(std::string_view text, std::size_t at) const {
  // A short `what` with eight bytes of text from the candidate on is compared as one word.
  if (wordBytes_ != 0 && at + sizeof(std::uint64_t) <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, sizeof word);
    return ((word | wordMask_) & wordBytes_) == wordValue_;
  }
  return EqualsIgnoringCase(text.substr(at, what_.size()), what_);
}

std::size_t TextSearcher::Find(std::string_view text, std::size_t from) const {
  if (from > text.size() || what_.size() > text.size() - from) return std::string_view::npos;
  if (what_.empty()) return from;
  // Candidates are the places where the first and the last character of `what` both
  // stand, in either case; only those are compared in full. The test of one place is
  // branch-free, so blocks of places are tested together.
  const std::size_t tail = what_.size() - 1;
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t stop = text.size() - tail;  // one past the last place `what` fits
  const unsigned char firstMask = firstMask_, firstValue = firstValue_;
  const unsigned char lastMask = lastMask_, lastValue = lastValue_;
  auto candidate = [&](std::size_t i) -> unsigned char {
    return ((bytes[i] | firstMask) == firstValue) & ((bytes[i + tail] | lastMask) == lastValue);
  };
  const auto matches = [&](std::size_t at) { return MatchesAt(text, at); };
  std::size_t i = from;
#if defined(__SSE2__)
  // Sixteen places at a time; the mask of candidates is walked lowest place first. Each
  // byte is spread over a 32-bit word first: the compiler then moves it to the vector
  // register straight, where one byte stored and read back as four stalls the search,
  // which runs once for every reference of a line.
  const auto spread = [](unsigned char byte) { return _mm_set1_epi32(static_cast<int>(byte * 0x01010101u)); };
  const __m128i firstMasks = spread(firstMask);
  const __m128i firstValues = spread(firstValue);
  const __m128i lastMasks = spread(lastMask);
  const __m128i lastValues = spread(lastValue);
  for (; i + 16 <= stop; i += 16) {
    const __m128i firsts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
    const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + tail));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(firsts, firstMasks), firstValues),
                                       _mm_cmpeq_epi8(_mm_or_si128(lasts, lastMasks), lastValues));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both)); mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (matches(at)) return at;
    }
  }
  // The last places, fewer than sixteen (all of a short line's), are tested from a copy
  // of the bytes they reach, so that the block test reads nothing past the text; what
  // fills the copy behind them is never a candidate.
  constexpr std::size_t kPadded = 32;
  if (i < stop && 16 + tail <= kPadded) {
    alignas(16) unsigned char rest[kPadded] = {};
    std::memcpy(rest, bytes + i, text.size() - i);
    const __m128i firsts = _mm_load_si128(reinterpret_cast<const __m128i*>(rest));
    const __m128i lasts = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rest + tail));
    const __m128i both = _mm_and_si128(_mm_cmpeq_epi8(_mm_or_si128(firsts, firstMasks), firstValues),
                                       _mm_cmpeq_epi8(_mm_or_si128(lasts, lastMasks), lastValues));
    const unsigned places = (1u << (stop - i)) - 1;
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(both)) & places; mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (matches(at)) return at;
    }
    return std::string_view::npos;
  }
#endif
  for (;;) {
    constexpr std::size_t kBlock = 32;
    while (i + kBlock <= stop) {
      unsigned char hits = 0;
      for (std::size_t k = 0; k < kBlock; ++k) hits |= candidate(i + k);
      if (hits) break;
      i += kBlock;
    }
    const std::size_t blockEnd = std::min(i + kBlock, stop);
    for (; i < blockEnd; ++i) {
      if (candidate(i) && matches(i)) return i;
    }
    if (i >= stop) return std::string_view::npos;
  }
}

namespace {

std::uint64_t Mix(std::uint64_t h, std::uint64_t word) {
  h ^= word;
  h *= 0x9E3779B97F4A7C15ULL;
  return h ^ (h >> 29);
}

}  // namespace

// Eight bytes at a time, folded to upper case, then the bytes left one by one; the
// length goes in too, so that texts of fill bytes differ, and a last mix spreads every
// bit over the result.
std::size_t TextHash(std::string_view text) {
  std::uint64_t h = 0x243F6A8885A308D3ULL ^ text.size();
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + i, 8);
    h = Mix(h, UpperCaseWord(word));
  }
  if (i < text.size()) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, text.size() - i);
    h = Mix(h, UpperCaseWord(word));
  }
  h ^= h >> 33;
  h *= 0xFF51AFD7ED558CCDULL;
  h ^= h >> 33;
  return static_cast<std::size_t>(h);
}

}  // namespace velprep
