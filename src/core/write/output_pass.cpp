// The write pass: replaces the references of every line and writes its block, plainly or
// scrambled, then checks the size of the output and reports the error total.
#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <ostream>
#include <streambuf>
#include <string_view>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/document.h"
#include "scramble/scrambler.h"
#include "text/char_class.h"

namespace velprep {
namespace {

// Counts every byte and hands it on to the output file's own buffer: the size rule
// counts what was written, since a pipe or a device cannot tell its size. Small writes
// (a statement's block) gather here first, so that the file's buffer sees few and large
// ones; Forward hands on what is gathered.
class CountingBuffer : public std::streambuf {
 public:
  explicit CountingBuffer(std::streambuf* file) : file_(file) { setp(gathered_, gathered_ + sizeof gathered_); }
  CountingBuffer(const CountingBuffer&) = delete;
  CountingBuffer& operator=(const CountingBuffer&) = delete;
  ~CountingBuffer() override { Forward(); }
  std::uint64_t Count() const { return count_ + static_cast<std::uint64_t>(pptr() - pbase()); }
  // Hands what is gathered on to the file; false when the file took less.
  bool Forward() {
    const std::streamsize size = pptr() - pbase();
    setp(gathered_, gathered_ + sizeof gathered_);
    count_ += static_cast<std::uint64_t>(size);
    return size == 0 || Put(gathered_, size) == size;
  }

 protected:
  std::streamsize xsputn(const char* bytes, std::streamsize n) override {
    if (n <= epptr() - pptr()) {
      std::memcpy(pptr(), bytes, static_cast<std::size_t>(n));
      pbump(static_cast<int>(n));
      return n;
    }
    if (!Forward()) return 0;
    if (n >= static_cast<std::streamsize>(sizeof gathered_)) {
      count_ += static_cast<std::uint64_t>(n);
      return Put(bytes, n);
    }
    std::memcpy(pptr(), bytes, static_cast<std::size_t>(n));
    pbump(static_cast<int>(n));
    return n;
  }
  int_type overflow(int_type c) override {
    if (!Forward()) return traits_type::eof();
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    *pptr() = traits_type::to_char_type(c);
    pbump(1);
    return c;
  }
  int sync() override { return Forward() && file_ != nullptr ? file_->pubsync() : -1; }

 private:
  std::streamsize Put(const char* bytes, std::streamsize n) { return file_ != nullptr ? file_->sputn(bytes, n) : 0; }

  std::streambuf* file_;
  std::uint64_t count_ = 0;
  char gathered_[4096];
};

// Which keywords a text may hold, one bit for each keyword whose first letter it holds
// in either case: most statements hold no G, and then neither GOTO nor GOSUB, or no X,
// and then no marker. Replacing a reference takes bytes out and puts digits in, so a
// letter that a statement lacks before its replacements it lacks after them.
class FirstLetters {
 public:
  static constexpr std::size_t kMost = 3;
  FirstLetters(std::initializer_list<std::string_view> keywords) {
    for (const std::string_view keyword : keywords) {
      if (count_ == kMost) break;
      Letter& letter = letters_[count_++];
      if (keyword.empty()) continue;  // matches no byte
      const char first = keyword.front();
      letter.mask = IsLetter(first) ? 0x20 : 0;
      letter.value = static_cast<unsigned char>(static_cast<unsigned char>(first) | letter.mask);
      letter.any = true;
    }
  }
  unsigned In(std::string_view text) const {
    const unsigned char* const bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t size = text.size();
    unsigned seen = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time, the last ones from a copy padded behind them, whose
    // padding is never counted.
    __m128i masks[kMost], values[kMost], found[kMost];
    for (std::size_t k = 0; k < count_; ++k) {
      masks[k] = _mm_set1_epi8(static_cast<char>(letters_[k].mask));
      values[k] = _mm_set1_epi8(static_cast<char>(letters_[k].value));
      found[k] = _mm_setzero_si128();
    }
    const auto look = [&](__m128i block, unsigned valid) {
      for (std::size_t k = 0; k < count_; ++k) {
        const __m128i hits = _mm_cmpeq_epi8(_mm_or_si128(block, masks[k]), values[k]);
        if (valid != 0xFFFF) {
          if (static_cast<unsigned>(_mm_movemask_epi8(hits)) & valid) seen |= 1u << k;
        } else {
          found[k] = _mm_or_si128(found[k], hits);
        }
      }
    };
    for (; i + 16 <= size; i += 16) look(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i)), 0xFFFF);
    if (i < size) {
      alignas(16) unsigned char rest[16] = {};
      std::memcpy(rest, bytes + i, size - i);
      look(_mm_load_si128(reinterpret_cast<const __m128i*>(rest)), (1u << (size - i)) - 1);
    }
    for (std::size_t k = 0; k < count_; ++k) {
      if (_mm_movemask_epi8(found[k]) != 0) seen |= 1u << k;
    }
#else
    for (; i < size; ++i) {
      for (std::size_t k = 0; k < count_; ++k) {
        if ((bytes[i] | letters_[k].mask) == letters_[k].value) seen |= 1u << k;
      }
    }
#endif
    for (std::size_t k = 0; k < count_; ++k) {
      if (!letters_[k].any) seen &= ~(1u << k);
    }
    return seen;
  }

 private:
  // A byte is the keyword's first letter, in either case, when with `mask` set it is
  // `value`.
  struct Letter {
    unsigned char mask = 0;
    unsigned char value = 0;
    bool any = false;  // false for an empty keyword, which no text holds
  };
  std::array<Letter, kMost> letters_{};
  std::size_t count_ = 0;
};

}  // namespace

void VelBasicDocument::WriteOutput(std::ostream& file, Reporter& reporter) {
  CountingBuffer counting(file.rdbuf());
  std::ostream out(&counting);
  DrawKey();  // on every run, also when nothing is scrambled
  const KeywordSearch gotoKeyword(kGotoKeyword);
  const KeywordSearch gosubKeyword(kGosubKeyword);
  const KeywordSearch marker(kMarkerKeyword);
  const FirstLetters firstLetters{kGotoKeyword, kGosubKeyword, kMarkerKeyword};
  std::uint64_t total = 0;
  // The blocks go into the file as they are, or through the byte transform.
  const bool scrambling = (options & OptScramble) != 0;
  ScramblingBuffer scrambled(scrambler, out);
  std::ostream scrambledStream(&scrambled);
  std::ostream& sink = scrambling ? scrambledStream : out;

  const bool allTargets = (options & OptAllTargets) != 0;
  // A diagnostic of a statement from an included file names the file behind its text.
  std::vector<std::string> fileSuffixes(sources.size());
  for (std::size_t file = 1; file < sources.size(); ++file) fileSuffixes[file] = FileSuffix(sources[file].path);
  for (const std::unique_ptr<VelBasicLine>& line : lines) {
    if (allTargets) ReplaceLineNumberPlaces(*line, reporter);
    const unsigned held = firstLetters.In(line->text().view());
    if (held & 1) ReplaceReferences(gotoKeyword, *line, reporter);
    if (held & 2) ReplaceReferences(gosubKeyword, *line, reporter);
    if (held & 4) ReplaceReferences(marker, *line, reporter);
    // A record for a run of empty lines gives its block once for each of them.
    for (std::uint64_t n = 0; n < line->lineCount; ++n) {
      line->WriteBlock(sink, reporter, &places, line->file < fileSuffixes.size() ? fileSuffixes[line->file] : "");
      if (scrambling) scrambled.EndBlock();
    }
    total += line->errors.size();
  }

  if (scrambling && scrambler.bytesCounted < kScrambledFileSize) CloseScrambledOutput(out);

  if (!counting.Forward()) out.setstate(std::ios::badbit);
  if (!out) file.setstate(std::ios::badbit);
  if (counting.Count() > kMaxOutputBytes) {
    reporter.Report(Diagnostic(DiagnosticKind::kOutputTooLarge));
    ++total;
  }
  reporter.Total(total);
  errorTotal = total;
}

}  // namespace velprep
