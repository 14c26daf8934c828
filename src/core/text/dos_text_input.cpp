// DOS text input over a byte stream.
#include "text/dos_text_input.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
#include <sys/mman.h>
#endif
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace velprep {
namespace {

// A line of many megabytes grows by copies into blocks twice as large, and a system that
// offers large pages gives them (where it is asked for them) in one fault instead of one
// for every 4 KiB: a 20 MB line, with the copies of its growth, would cost some 13,000
// faults. The large pages are asked for before the copy is written into the block.
constexpr std::size_t kLargeLine = std::size_t{2} << 20;

void AskForLargePages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE) && !defined(__EMSCRIPTEN__)
  constexpr std::uintptr_t kLargePage = std::uintptr_t{2} << 20;
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(data) + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(kLargePage - 1);
  // Only advice: where it is refused the line takes small pages, as it would anyway.
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#endif
}

// Gives back the pages of a large line's room that lie wholly behind its end, once the
// line has grown into it: a large page is taken whole at its first byte, and the line may
// end early in it. What is written there later gets fresh pages.
void GiveBackUnusedRoom([[maybe_unused]] std::string& line) {
#if defined(__linux__) && defined(MADV_DONTNEED) && !defined(__EMSCRIPTEN__)
  if (line.capacity() < kLargeLine) return;
  constexpr std::uintptr_t kPage = 4096;
  const std::uintptr_t data = reinterpret_cast<std::uintptr_t>(line.data());
  const std::uintptr_t begin = (data + line.size() + 1 + kPage - 1) & ~(kPage - 1);  // behind the terminator
  const std::uintptr_t end = (data + line.capacity()) & ~(kPage - 1);
  if (begin < end) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
#endif
}

// Makes room for `more` bytes behind `line`, twice its room as a string would, but for a
// large line in a block whose pages are asked for first.
void MakeRoom(std::string& line, std::size_t more) {
  if (more <= line.capacity() - line.size()) return;
  const std::size_t room = std::max(line.capacity() * 2, line.size() + more);
  if (room < kLargeLine) {
    line.reserve(room);
    return;
  }
  std::string larger;
  larger.reserve(room);
  AskForLargePages(larger.data(), larger.capacity());
  larger.append(line);
  line.swap(larger);
}

// Appends [from, to) to `line` less every carriage return.
void AppendWithoutCarriageReturns(std::string& line, const char* from, const char* to) {
  MakeRoom(line, static_cast<std::size_t>(to - from));
  while (from < to) {
    const void* cr = std::memchr(from, '\r', static_cast<std::size_t>(to - from));
    const char* stop = cr ? static_cast<const char*>(cr) : to;
    line.append(from, stop);
    from = cr ? stop + 1 : to;
  }
}

}  // namespace

DosTextInput::DosTextInput(std::istream& in, std::size_t blockSize)
    : in_(&in), block_(new char[std::max<std::size_t>(blockSize, kByteOrderMark.size())]), blockSize_(blockSize) {
  data_ = block_.get();
}

DosTextInput::DosTextInput(std::string_view bytes) : held_(bytes), data_(bytes.data()) {}

bool DosTextInput::Fill() {
  if (sawEndByte_) return false;
  if (in_ == nullptr) {
    // The held bytes are one block, read once.
    len_ = atStart_ ? held_.size() : 0;
    pos_ = 0;
  } else {
    // The first block holds the whole byte order mark whatever the block size.
    const std::size_t want = atStart_ ? std::max(blockSize_, kByteOrderMark.size()) : blockSize_;
    in_->read(block_.get(), static_cast<std::streamsize>(want));
    len_ = static_cast<std::size_t>(in_->gcount());
    pos_ = 0;
    if (in_->bad()) {
      // A read error is not the end of the input: what was read of this block is not
      // handed out, and the reader is told.
      failed_ = true;
      len_ = 0;
      return false;
    }
  }
  if (len_ == 0) return false;
  if (atStart_) {
    atStart_ = false;
    if (std::string_view(data_, len_).substr(0, kByteOrderMark.size()) == kByteOrderMark) {
      pos_ = kByteOrderMark.size();
    }
  }
  // Whatever follows a control-Z is never handed out.
  if (const void* end = std::memchr(data_, kEndOfText, len_)) {
    len_ = static_cast<std::size_t>(static_cast<const char*>(end) - data_);
    sawEndByte_ = true;
  }
  return true;
}

void DosTextInput::ReadLine(std::string& line) {
  line.clear();
#if defined(__SSE2__)
  // Most lines are short: the bytes of the block are looked at sixteen at a time for the
  // line feed and for a carriage return at once, and a line that ends within the first
  // few of them without a carriage return is taken in one copy.
  const char* const from = data_ + pos_;
  for (std::size_t at = pos_; at + 16 <= len_ && at < pos_ + 64; at += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data_ + at));
    const auto lineFeeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))));
    const auto returns = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
    if ((lineFeeds | returns) == 0) continue;
    // A carriage return before the line feed: the general way below drops it.
    if (lineFeeds == 0 || (returns & ((lineFeeds & (0u - lineFeeds)) - 1)) != 0) break;
    const std::size_t end = at + static_cast<std::size_t>(__builtin_ctz(lineFeeds));
    line.assign(from, end - pos_);
    pos_ = end + 1;
    return;
  }
#endif
  // Only a line that grew here gives back room: a string kept from a long line and used
  // again for short ones asks the system nothing more.
  const std::size_t roomBefore = line.capacity();
  for (;;) {
    if (pos_ == len_ && !Fill()) {
      atEnd_ = true;
      if (line.capacity() != roomBefore) GiveBackUnusedRoom(line);
      return;
    }
    const char* from = data_ + pos_;
    const char* to = data_ + len_;
    const void* lf = std::memchr(from, '\n', len_ - pos_);
    if (lf) {
      const char* stop = static_cast<const char*>(lf);
      AppendWithoutCarriageReturns(line, from, stop);
      pos_ = static_cast<std::size_t>(stop - data_) + 1;
      if (line.capacity() != roomBefore) GiveBackUnusedRoom(line);
      return;
    }
    // A line that runs on into the next block grows as it goes: room for the rest of
    // the input is never asked for, since the input may be far larger than memory.
    AppendWithoutCarriageReturns(line, from, to);
    pos_ = len_;
  }
}

}  // namespace velprep
