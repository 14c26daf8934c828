// The way back from a place in a statement's text to the input line it came from.
#include "model/source_places.h"

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <immintrin.h>
#endif
#endif

#include "model/line.h"
#include "model/token.h"
#include "text/char_class.h"

namespace velprep {
namespace {

// The replacements of a statement in the order they run: under --all-targets the places
// that take a line number first, then GOTO, GOSUB and the marker.
std::size_t PassOf(ReferenceKeyword keyword) {
  switch (keyword) {
    case ReferenceKeyword::kLineNumberPlace: return 0;
    case ReferenceKeyword::kGoto: return 1;
    case ReferenceKeyword::kGosub: return 2;
    case ReferenceKeyword::kMarker: break;
  }
  return 3;
}

}  // namespace

std::size_t LabelColumn(std::string_view inputLine) {
  const LabelSpan span = ScanLabel(inputLine, 0);
  return span.begin == span.end ? 1 : span.begin + 1;
}

InputColumns::InputColumns(std::string_view inputLine, bool compacted) : compacted_(compacted) {
  // The label, the blanks in front of it and the character behind it are not part of
  // the statement.
  const LabelSpan label = ScanLabel(inputLine, 0);
  restBegin_ = label.begin == label.end ? 0 : std::min(label.end + 1, inputLine.size());
  rest_ = inputLine.substr(restBegin_);
  Restart();
}

void InputColumns::Restart() {
  scanFrom_ = 0;
  tokenOffset_ = 0;
  lastEnd_ = 0;
  lastToken_ = false;
  NextToken();
}

void InputColumns::NextToken() {
  haveToken_ = false;
  if (lastToken_) return;
  const TokenSpan token = ScanToken(rest_, scanFrom_);
  lastToken_ = token.reachedEnd;
  if (token.begin == token.end) return;
  haveToken_ = true;
  tokenBegin_ = token.begin;
  tokenEnd_ = token.end;
  scanFrom_ = token.end;
}

std::size_t InputColumns::Column(std::size_t offset) {
  if (!compacted_) return restBegin_ + std::min(offset, rest_.size()) + 1;
  if (offset < tokenOffset_) Restart();
  // Compaction joins the tokens of the rest with single blanks.
  while (haveToken_) {
    const std::size_t length = tokenEnd_ - tokenBegin_;
    if (offset < tokenOffset_ + length) return restBegin_ + tokenBegin_ + (offset - tokenOffset_) + 1;
    lastEnd_ = tokenEnd_;
    if (offset == tokenOffset_ + length) return restBegin_ + tokenEnd_ + 1;  // the blank behind it
    tokenOffset_ += length + 1;
    NextToken();
  }
  return restBegin_ + lastEnd_ + 1;
}

std::size_t InputColumn(std::string_view inputLine, std::size_t offset, bool compacted) {
  return InputColumns(inputLine, compacted).Column(offset);
}

std::size_t CharacterStart(std::string_view line, std::size_t column) {
  // A UTF-8 character is a lead byte and up to three bytes 10xxxxxx behind it.
  const auto continuation = [&](std::size_t c) {
    return c >= 1 && c <= line.size() && (static_cast<unsigned char>(line[c - 1]) & 0xC0) == 0x80;
  };
  std::size_t start = column;
  for (int n = 0; n < 3 && continuation(start); ++n) --start;
  const bool lead = start >= 1 && start <= line.size() && static_cast<unsigned char>(line[start - 1]) >= 0xC0;
  return start != column && lead ? start : column;
}

void SourcePlaces::Start(bool compacted, bool everyLine, bool remarksKept) {
  on_ = true;
  compacted_ = compacted;
  everyLine_ = everyLine;
  remarksKept_ = remarksKept;
  lineCount_ = 0;
  text_.clear();
  starts_.assign(1, 0);
  keptLines_.clear();
  targetLines_.clear();
  keptNear_ = 0;
  keepsAsked_ = nullptr;
  stretches_.clear();
  lastFile_ = 0;
  defined_.clear();
  editsOf_ = nullptr;
  keptOf_ = nullptr;
  kept_.clear();
  columnsLine_ = 0;
  columns_.reset();
  otherColumns_.reset();
}

namespace {

// Bytes that may begin a word the warnings look for, or that they look at: G (GO, GOTO,
// GOSUB), X (XX), T (THEN), E (ELSE), R (RESTORE, RESUME, RUN, REM), in either case, the
// comma of an ON ... GOTO list and the double quote of a string.
constexpr std::array<bool, 256> kFindingStarts = [] {
  std::array<bool, 256> starts{};
  for (const char c : std::string_view("gxterGXTER,\"")) starts[static_cast<unsigned char>(c)] = true;
  return starts;
}();

#if defined(__SSE2__)
// The places of a stretch of a line where a word looked for may begin (bit n: place n),
// and among them those that begin a reference that gives no warning wherever it stands:
// GOTO, GOSUB or XX in either case, no label character in front, and behind it nothing
// that runs on into a word (behind the marker, white space).
struct WideMasks {
  unsigned starts;
  unsigned plain;
};

// Sixteen places from `p`, each by its byte, the one in front and the five behind:
// reads p[-1] to p[20]. Setting bit 5 folds an ASCII capital onto its small letter and
// leaves every other byte off the small letters.
WideMasks Masks16(const char* p) {
  const auto at = [&](int offset) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + offset)); };
  const auto splat = [](char c) { return _mm_set1_epi8(c); };
  const auto eq = [&](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, splat(c)); };
  // Bytes 128 to 255 compare below every ASCII byte here.
  const auto within = [&](__m128i bytes, char low, char high) {
    return _mm_and_si128(_mm_cmpgt_epi8(bytes, splat(static_cast<char>(low - 1))),
                         _mm_cmplt_epi8(bytes, splat(static_cast<char>(high + 1))));
  };
  const __m128i bit5 = splat(0x20);
  const __m128i before = at(-1);
  const __m128i b0 = at(0);
  const __m128i b2 = at(2);
  const __m128i s0 = _mm_or_si128(b0, bit5);
  const __m128i s1 = _mm_or_si128(at(1), bit5);
  const __m128i s2 = _mm_or_si128(b2, bit5);
  const __m128i s3 = _mm_or_si128(at(3), bit5);
  const __m128i s4 = _mm_or_si128(at(4), bit5);
  const __m128i s5 = _mm_or_si128(at(5), bit5);
  const auto pair = [&](char a, char b) { return _mm_and_si128(eq(s0, a), eq(s1, b)); };
  const auto letter = [&](__m128i small) { return within(small, 'a', 'z'); };
  const __m128i go = pair('g', 'o');
  const __m128i xx = pair('x', 'x');
  __m128i starts = _mm_or_si128(eq(b0, ','), eq(b0, '"'));
  starts = _mm_or_si128(starts, _mm_or_si128(go, xx));
  starts = _mm_or_si128(starts, _mm_or_si128(pair('t', 'h'), pair('e', 'l')));
  starts = _mm_or_si128(starts, _mm_or_si128(pair('r', 'e'), pair('r', 'u')));
  // A word goes on behind a letter or an underscore (`_` | 0x20 is byte 127).
  const auto goesOn = [&](__m128i small) { return _mm_or_si128(letter(small), eq(small, 0x7F)); };
  const __m128i gotoWord = _mm_andnot_si128(goesOn(s4), _mm_and_si128(eq(s2, 't'), eq(s3, 'o')));
  const __m128i gosubWord =
      _mm_andnot_si128(goesOn(s5), _mm_and_si128(_mm_and_si128(eq(s2, 's'), eq(s3, 'u')), eq(s4, 'b')));
  const __m128i whiteBehind = _mm_or_si128(eq(b2, ' '), within(b2, '\t', '\r'));
  const __m128i plainWord =
      _mm_or_si128(_mm_and_si128(go, _mm_or_si128(gotoWord, gosubWord)), _mm_and_si128(xx, whiteBehind));
  const __m128i smallBefore = _mm_or_si128(before, bit5);
  const __m128i labelBefore =
      _mm_or_si128(_mm_or_si128(letter(smallBefore), eq(before, '_')), within(before, '0', '9'));
  return {static_cast<unsigned>(_mm_movemask_epi8(starts)),
          static_cast<unsigned>(_mm_movemask_epi8(_mm_andnot_si128(labelBefore, plainWord)))};
}

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#define VELPREP_WIDE_SCAN_AVX2 1
// The same for 32 places, with the 32-byte instructions of processors that have them
// (asked at run time): reads p[-1] to p[36]. Lambdas do not take on a function's target,
// so its steps are functions of their own.
#define VELPREP_AVX2 __attribute__((target("avx2")))
VELPREP_AVX2 __m256i Load32(const char* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
VELPREP_AVX2 __m256i Eq32(__m256i bytes, char c) { return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c)); }
VELPREP_AVX2 __m256i Small32(__m256i bytes) { return _mm256_or_si256(bytes, _mm256_set1_epi8(0x20)); }
VELPREP_AVX2 __m256i Within32(__m256i bytes, char low, char high) {
  return _mm256_and_si256(_mm256_cmpgt_epi8(bytes, _mm256_set1_epi8(static_cast<char>(low - 1))),
                          _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(high + 1)), bytes));
}
VELPREP_AVX2 __m256i GoesOn32(__m256i small) { return _mm256_or_si256(Within32(small, 'a', 'z'), Eq32(small, 0x7F)); }
VELPREP_AVX2 WideMasks Masks32(const char* p) {
  const __m256i before = Load32(p - 1);
  const __m256i b0 = Load32(p);
  const __m256i b2 = Load32(p + 2);
  const __m256i s0 = Small32(b0);
  const __m256i s1 = Small32(Load32(p + 1));
  const __m256i s2 = Small32(b2);
  const __m256i s3 = Small32(Load32(p + 3));
  const __m256i s4 = Small32(Load32(p + 4));
  const __m256i s5 = Small32(Load32(p + 5));
  const __m256i go = _mm256_and_si256(Eq32(s0, 'g'), Eq32(s1, 'o'));
  const __m256i xx = _mm256_and_si256(Eq32(s0, 'x'), Eq32(s1, 'x'));
  __m256i starts = _mm256_or_si256(_mm256_or_si256(Eq32(b0, ','), Eq32(b0, '"')), _mm256_or_si256(go, xx));
  starts = _mm256_or_si256(starts, _mm256_and_si256(Eq32(s0, 't'), Eq32(s1, 'h')));
  starts = _mm256_or_si256(starts, _mm256_and_si256(Eq32(s0, 'e'), Eq32(s1, 'l')));
  starts = _mm256_or_si256(starts, _mm256_and_si256(Eq32(s0, 'r'), _mm256_or_si256(Eq32(s1, 'e'), Eq32(s1, 'u'))));
  const __m256i gotoWord = _mm256_andnot_si256(GoesOn32(s4), _mm256_and_si256(Eq32(s2, 't'), Eq32(s3, 'o')));
  const __m256i gosubWord = _mm256_andnot_si256(
      GoesOn32(s5), _mm256_and_si256(_mm256_and_si256(Eq32(s2, 's'), Eq32(s3, 'u')), Eq32(s4, 'b')));
  const __m256i whiteBehind = _mm256_or_si256(Eq32(b2, ' '), Within32(b2, '\t', '\r'));
  const __m256i plainWord =
      _mm256_or_si256(_mm256_and_si256(go, _mm256_or_si256(gotoWord, gosubWord)), _mm256_and_si256(xx, whiteBehind));
  const __m256i labelBefore = _mm256_or_si256(_mm256_or_si256(Within32(Small32(before), 'a', 'z'), Eq32(before, '_')),
                                              Within32(before, '0', '9'));
  return {static_cast<unsigned>(_mm256_movemask_epi8(starts)),
          static_cast<unsigned>(_mm256_movemask_epi8(_mm256_andnot_si256(labelBefore, plainWord)))};
}
// Walks 32 places at a time from `from` while each stretch's only words looked for are
// plain references (noted in `plainSeen`), up to a stretch that starts at or behind
// `limit`; answers where it stopped, with that stretch's masks in `masks` when it stopped
// before `limit`. A loop of its own, so that the constants of the comparisons are made
// once for the whole line.
VELPREP_AVX2 std::size_t PassPlainStretches32(const char* line, std::size_t from, std::size_t limit, bool& plainSeen,
                                              WideMasks& masks) {
  for (; from < limit; from += 32) {
    masks = Masks32(line + from);
    if ((masks.starts & ~masks.plain) != 0) break;
    plainSeen = plainSeen || masks.plain != 0;
  }
  return from;
}
#undef VELPREP_AVX2
#endif
#endif

// Whether a line shorter than kShortLine holds a byte that begins anything LineFindings
// looks for: most short lines (a label alone, an assignment) hold none.
constexpr std::size_t kShortLine = 32;
bool ShortLineMayFind(std::string_view line) {
  const auto starts = [&](std::size_t i) -> unsigned { return kFindingStarts[static_cast<unsigned char>(line[i])]; };
  unsigned any = 0;
  std::size_t i = 0;
  for (; i + 4 <= line.size(); i += 4) any |= starts(i) | starts(i + 1) | starts(i + 2) | starts(i + 3);
  for (; i < line.size(); ++i) any |= starts(i);
  return any != 0;
}

// LineFindings for a line that holds a byte that begins something.
unsigned ScanFindings(std::string_view line, bool remarksKept) {
  // Setting bit 5 folds an ASCII capital onto its small letter and leaves every other byte
  // off the small letters, so one comparison per byte tells the letter in either case.
  const std::size_t size = line.size();
  const auto small = [&](std::size_t i) { return i < size ? static_cast<char>(line[i] | 0x20) : '\0'; };
  const auto labelCharAt = [&](std::size_t i) { return i < size && IsLabelChar(line[i]); };
  const auto wordGoesOn = [&](std::size_t i) { return i < size && (IsLetter(line[i]) || line[i] == '_'); };
  unsigned found = 0;
  bool keyword = false;  // GOTO, GOSUB or XX (or a GO) stands in the line
  bool comma = false;
  // Whether an odd number of double quotes stands in front: a reference there is inside
  // a string. A label that begins with a digit runs to white space and may take quotes
  // out of the statement; in a line that begins with one, any quote counts.
  bool inString = false;
  bool quotedLabel = false;
  if (const std::size_t first = line.find_first_not_of(' '); first != std::string_view::npos && IsDigit(line[first])) {
    for (std::size_t i = first; i < size && !IsWhiteSpace(line[i]) && !quotedLabel; ++i) quotedLabel = line[i] == '"';
  }
  bool quote = false;
  const auto sawKeyword = [&] {
    keyword = true;
    if (inString) found |= kMayHoldMisplaced;
  };
  // The byte at `i`, which kFindingStarts names.
  const auto look = [&](std::size_t i) {
    switch (small(i)) {
      case 'g':
        if (small(i + 1) != 'o') break;
        sawKeyword();
        if (i > 0 && labelCharAt(i - 1)) found |= kMayHoldMisplaced;
        if (small(i + 2) == 't' && small(i + 3) == 'o') {
          if (wordGoesOn(i + 4)) found |= kMayHoldMisplaced;
        } else if (small(i + 2) == 's' && small(i + 3) == 'u' && small(i + 4) == 'b') {
          if (wordGoesOn(i + 5)) found |= kMayHoldMisplaced;
        } else if (!(i + 2 < size && IsLetter(line[i + 2]))) {
          found |= kMayHoldTarget;  // GO TO or GO SUB in two words
        }
        break;
      case 'x':
        if (small(i + 1) != 'x') break;
        sawKeyword();
        if ((i > 0 && labelCharAt(i - 1)) || (i + 2 < size && !IsWhiteSpace(line[i + 2]))) found |= kMayHoldMisplaced;
        break;
      case 't':
        if (small(i + 1) == 'h' && small(i + 2) == 'e' && small(i + 3) == 'n') found |= kMayHoldTarget;
        break;
      case 'e':
        if (small(i + 1) == 'l' && small(i + 2) == 's' && small(i + 3) == 'e') found |= kMayHoldTarget;
        break;
      case 'r':
        if ((small(i + 1) == 'e' && small(i + 2) == 's') || (small(i + 1) == 'u' && small(i + 2) == 'n')) {
          found |= kMayHoldTarget;
        } else if (remarksKept && small(i + 1) == 'e' && small(i + 2) == 'm') {
          found |= kMayHoldMisplaced;
        }
        break;
      case ',': comma = true; break;
      case '"':
        quote = true;
        inString = !inString;
        break;
      default: break;
    }
  };
  constexpr unsigned kBoth = kMayHoldTarget | kMayHoldMisplaced;
  std::size_t i = 0;
#if defined(__SSE2__)
  // Many places at a time: the places where a word looked for may begin are walked lowest
  // first, and a stretch whose only such words are plain references costs a few
  // comparisons for all of its places. The place in front of each is read too, so the
  // first place is looked at on its own.
  if (size > 0 && kFindingStarts[static_cast<unsigned char>(line[0])]) look(0);
  i = 1;
  const auto walk = [&](std::size_t from, WideMasks masks) {
    if ((masks.starts & ~masks.plain) == 0) {
      if (masks.plain != 0) sawKeyword();
      return;
    }
    for (unsigned mask = masks.starts; mask != 0; mask &= mask - 1) {
      const unsigned lowest = mask & (0u - mask);
      const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(mask));
      if ((masks.plain & lowest) != 0) {
        sawKeyword();
      } else {
        look(at);
      }
    }
  };
#if defined(VELPREP_WIDE_SCAN_AVX2)
  if (size >= 37 && __builtin_cpu_supports("avx2")) {
    while (i + 37 <= size && found != kBoth) {
      bool plainSeen = false;
      WideMasks masks{};
      const std::size_t stopped = PassPlainStretches32(line.data(), i, size - 36, plainSeen, masks);
      if (plainSeen) sawKeyword();
      i = stopped;
      if (i + 37 > size) break;
      walk(i, masks);
      i += 32;
    }
  }
#endif
  for (; i + 21 <= size && found != kBoth; i += 16) walk(i, Masks16(line.data() + i));
#endif
  for (; i < size && found != kBoth; ++i) {
    if (kFindingStarts[static_cast<unsigned char>(line[i])]) look(i);
  }
  if (keyword && quote && quotedLabel) found |= kMayHoldMisplaced;
  if (keyword && comma) found |= kMayHoldTarget;
  return found;
}

}  // namespace

unsigned LineFindings(std::string_view line, bool remarksKept) {
  return line.size() < kShortLine && !ShortLineMayFind(line) ? 0 : ScanFindings(line, remarksKept);
}

void SourcePlaces::AddStretch(std::uint32_t file, std::uint64_t lineInFile) {
  // Lines of another file, or not in their order: the stretches tell where each stands.
  if (stretches_.empty()) stretches_.assign(1, {{1, 1, lineCount_ - 1}});
  if (stretches_.size() <= file) stretches_.resize(file + 1);
  std::vector<FileStretch>& ofFile = stretches_[file];
  if (file != lastFile_ || ofFile.empty() || ofFile.back().firstLine + ofFile.back().count != lineInFile ||
      ofFile.back().firstAdded + ofFile.back().count != lineCount_) {
    ofFile.push_back({lineInFile, lineCount_, 0});
  }
  ++ofFile.back().count;
  lastFile_ = file;
}

void SourcePlaces::Keep(std::string_view line, std::size_t statementAt) {
  if (!everyLine_) {
    const unsigned findings = LineFindings(line.substr(statementAt), remarksKept_);
    if (findings == 0) return;
    keptLines_.push_back(lineCount_);
    targetLines_.push_back((findings & kMayHoldTarget) != 0);
  }
  text_.append(line);
  starts_.push_back(text_.size());
}

void SourcePlaces::AskKeeps(const VelBasicLine& statement) const {
  keepsAsked_ = &statement;
  keepsAnswer_ = KeptIndex(AddedIndex(statement.file, statement.inputLineNumber)).has_value();
}

bool SourcePlaces::MayHoldTarget(const VelBasicLine& statement) const {
  if (everyLine_) return true;
  const std::optional<std::size_t> index = KeptIndex(AddedIndex(statement.file, statement.inputLineNumber));
  return index && targetLines_[*index];
}

std::optional<std::size_t> SourcePlaces::KeptIndex(std::uint64_t line) const {
  // The passes ask line after line: the answer is mostly where the one before was, or
  // right behind it.
  std::size_t at = keptNear_;
  if (!(at < keptLines_.size() && keptLines_[at] <= line &&
        (at + 1 == keptLines_.size() || line <= keptLines_[at + 1]))) {
    at = static_cast<std::size_t>(std::lower_bound(keptLines_.begin(), keptLines_.end(), line) - keptLines_.begin());
  } else if (keptLines_[at] != line) {
    ++at;
  }
  keptNear_ = at;
  if (at == keptLines_.size() || keptLines_[at] != line) return std::nullopt;
  return at;
}

std::uint64_t SourcePlaces::AddedIndex(std::uint32_t file, std::uint64_t line) const {
  if (stretches_.empty()) return file == 0 ? line : 0;
  if (file >= stretches_.size()) return 0;
  const std::vector<FileStretch>& ofFile = stretches_[file];
  // A file read once has its stretches in the order of their lines; one read again has
  // its lines twice, with the same text, and either is the line.
  auto after = std::upper_bound(ofFile.begin(), ofFile.end(), line,
                                [](std::uint64_t n, const FileStretch& stretch) { return n < stretch.firstLine; });
  if (after != ofFile.begin()) {
    const FileStretch& stretch = *std::prev(after);
    if (line < stretch.firstLine + stretch.count) return stretch.firstAdded + (line - stretch.firstLine);
  }
  for (const FileStretch& stretch : ofFile) {
    if (line >= stretch.firstLine && line < stretch.firstLine + stretch.count)
      return stretch.firstAdded + (line - stretch.firstLine);
  }
  return 0;
}

std::string_view SourcePlaces::Line(std::uint64_t lineInFile, std::uint32_t file) const {
  const std::uint64_t line = AddedIndex(file, lineInFile);
  if (line == 0 || line > LineCount()) return {};
  std::size_t index = static_cast<std::size_t>(line - 1);
  if (!everyLine_) {
    const std::optional<std::size_t> kept = KeptIndex(line);
    if (!kept) return {};
    index = *kept;
  }
  return std::string_view(text_).substr(starts_[index], starts_[index + 1] - starts_[index]);
}

void SourcePlaces::BeforeChange(const VelBasicLine& statement) {
  if (!on_ || keptOf_ == &statement || !Keeps(statement)) return;
  keptOf_ = &statement;
  kept_.assign(statement.text().view());
}

std::string_view SourcePlaces::ReadText(const VelBasicLine& statement) const {
  return keptOf_ == &statement ? std::string_view(kept_) : statement.text().view();
}

void SourcePlaces::Replaced(const VelBasicLine& statement, ReferenceKeyword keyword, std::size_t at,
                            std::size_t oldLength, std::size_t newLength) {
  if (!on_ || keyword == ReferenceKeyword::kMarker || !Keeps(statement)) return;
  if (editsOf_ != &statement) {
    editsOf_ = &statement;
    for (std::vector<EditRun>& edits : edits_) edits.clear();
  }
  std::vector<EditRun>& edits = edits_[PassOf(keyword)];
  if (!edits.empty()) {
    EditRun& last = edits.back();
    const std::size_t lastAt = last.at + last.step * (last.count - 1);
    if (last.oldLength == oldLength && last.newLength == newLength && at > lastAt &&
        (last.count == 1 || at - lastAt == last.step)) {
      last.step = at - lastAt;
      ++last.count;
      return;
    }
  }
  const std::int64_t moved = edits.empty()
                                 ? 0
                                 : edits.back().movedBefore + static_cast<std::int64_t>(edits.back().count) *
                                                                  (static_cast<std::int64_t>(edits.back().newLength) -
                                                                   static_cast<std::int64_t>(edits.back().oldLength));
  edits.push_back({at, 0, 1, oldLength, newLength, moved});
}

std::size_t SourcePlaces::ToReadText(const VelBasicLine& statement, std::size_t offset,
                                     ReferenceKeyword keyword) const {
  if (editsOf_ != &statement) return offset;  // nothing replaced in it yet
  for (std::size_t earlier = PassOf(keyword); earlier-- > 0;) {
    // The replacement `earlier` wrote numbers in place of labels: the text behind each
    // moved by the difference of their lengths. The last edit that starts at or before
    // the offset, in the text it left, tells how far. In the text left, the edits of a
    // run start `step + newLength - oldLength` bytes apart, at least a number's length.
    const std::vector<EditRun>& edits = edits_[earlier];
    const auto at = static_cast<std::int64_t>(offset);
    const auto after = std::upper_bound(edits.begin(), edits.end(), at, [](std::int64_t place, const EditRun& run) {
      return place < static_cast<std::int64_t>(run.at) + run.movedBefore;
    });
    if (after == edits.begin()) continue;
    const EditRun& run = *std::prev(after);
    const std::int64_t oldLength = static_cast<std::int64_t>(run.oldLength);
    const std::int64_t newLength = static_cast<std::int64_t>(run.newLength);
    const std::int64_t apart = static_cast<std::int64_t>(run.step) + newLength - oldLength;
    const std::int64_t first = static_cast<std::int64_t>(run.at) + run.movedBefore;
    const std::int64_t n =
        run.count == 1 ? 0 : std::min<std::int64_t>(static_cast<std::int64_t>(run.count) - 1, (at - first) / apart);
    const std::int64_t editAt = static_cast<std::int64_t>(run.at) + n * static_cast<std::int64_t>(run.step);
    const std::int64_t movedBefore = run.movedBefore + n * (newLength - oldLength);
    const std::int64_t start = editAt + movedBefore;
    if (at < start + newLength) {
      offset = static_cast<std::size_t>(editAt);  // inside a number: its label's place
    } else {
      offset = static_cast<std::size_t>(at - movedBefore - newLength + oldLength);
    }
  }
  return offset;
}

void SourcePlaces::Defined(const VelBasicLine& statement, std::string_view read, std::string replaced,
                           std::vector<DefinedEdit> edits) {
  if (!on_) return;
  if (!everyLine_) {
    if (keptLines_.empty() || keptLines_.back() != lineCount_) {
      keptLines_.push_back(lineCount_);
      targetLines_.push_back(true);
      text_.append(read);
      starts_.push_back(text_.size());
    }
    targetLines_.back() = true;
  }
  keepsAsked_ = nullptr;
  defined_[&statement] = DefinedLine{std::move(replaced), std::move(edits)};
}

SourceLocation SourcePlaces::Locate(const VelBasicLine& statement, std::size_t readOffset) const {
  const std::uint64_t line = statement.inputLineNumber;
  const std::uint32_t file = statement.file;
  const std::string_view input = Line(line, file);
  const std::uint64_t added = AddedIndex(file, line);
  if (!on_ || line == 0 || added == 0 || added > LineCount()) return {file, line, 0};
  if (!defined_.empty()) {
    const auto defined = defined_.find(&statement);
    if (defined != defined_.end()) {
      // Found in the line as the names' replacement left it, then led back over the names.
      const std::size_t column = InputColumn(defined->second.replaced, readOffset, compacted_);
      if (column == 0) return {file, line, 0};
      std::size_t at = column - 1;
      std::int64_t moved = 0;
      for (const DefinedEdit& edit : defined->second.edits) {
        if (at < edit.at) break;
        if (at < edit.at + edit.length) return {file, line, edit.nameAt + 1};
        moved =
            static_cast<std::int64_t>(edit.nameAt + edit.nameLength) - static_cast<std::int64_t>(edit.at + edit.length);
      }
      const std::size_t back = static_cast<std::size_t>(static_cast<std::int64_t>(at) + moved);
      return {file, line, CharacterStart(input, std::min(back, input.size()) + 1)};
    }
  }
  if (!columns_ || columnsLine_ != line || columnsFile_ != file) {
    columns_.emplace(input, compacted_);
    otherColumns_.emplace(input, compacted_);
    columnsLine_ = line;
    columnsFile_ = file;
  }
  // Two walks along the line: places asked in two rising series that take turns (each
  // label behind its keyword) are each found where that series' walk stopped.
  InputColumns* walk = &*columns_;
  InputColumns* other = &*otherColumns_;
  if (walk->WalkedTo() > other->WalkedTo()) std::swap(walk, other);
  if (other->WalkedTo() <= readOffset) std::swap(walk, other);
  return {file, line, CharacterStart(input, walk->Column(readOffset))};
}

SourceLocation SourcePlaces::At(std::uint64_t line, std::size_t column0, std::uint32_t file) const {
  return {file, line, CharacterStart(Line(line, file), column0 + 1)};
}

SourceRange SourcePlaces::WordRange(SourceLocation begin) const {
  const std::string_view input = Line(begin.line, begin.file);
  if (begin.column == 0 || begin.column > input.size()) return {begin, begin};
  SourceLocation end = begin;
  end.column = LabelRunEnd(input, begin.column - 1) + 1;
  return {begin, end};
}

SourceRange SourcePlaces::Span(SourceLocation begin, std::size_t length) const {
  const std::string_view input = Line(begin.line, begin.file);
  SourceLocation end = begin;
  if (begin.column >= 1) end.column = std::max(begin.column, std::min(begin.column + length, input.size() + 1));
  return {begin, end};
}

SourceRange SourcePlaces::ToLineEnd(SourceLocation begin) const {
  SourceLocation end = begin;
  if (begin.column >= 1) end.column = std::max(begin.column, Line(begin.line, begin.file).size() + 1);
  return {begin, end};
}

SourceLocation Replacement::KeywordAt() const {
  if (places == nullptr || !places->On()) return {};
  return places->LocateWritten(*statement, keywordColumn, keyword);
}

SourceRange Replacement::LabelRange() const {
  if (places == nullptr || !places->On()) return {};
  return places->WordRange(places->LocateWritten(*statement, labelColumn, keyword));
}

void SourcePlaces::Place(const VelBasicLine& statement, Diagnostic& diagnostic) const {
  if (!on_) return;
  // GOTO, GOSUB, XX; a place that takes a line number has no keyword of its own.
  constexpr std::size_t kKeywordLength[] = {4, 5, 2, 0};
  switch (diagnostic.kind) {
    case DiagnosticKind::kLabelNotFound:
    case DiagnosticKind::kNoLabel: {
      // The keyword stands in front of its label: asked in that order, the line is walked once.
      diagnostic.keywordAt = diagnostic.keywordColumn == Diagnostic::kUnknown
                                 ? SourceLocation{statement.file, statement.inputLineNumber, 0}
                                 : LocateWritten(statement, diagnostic.keywordColumn, diagnostic.keyword);
      if (diagnostic.statementColumn == Diagnostic::kUnknown) {
        diagnostic.range = {diagnostic.keywordAt, diagnostic.keywordAt};
      } else if (diagnostic.kind == DiagnosticKind::kNoLabel) {
        const SourceLocation at = LocateWritten(statement, diagnostic.statementColumn, diagnostic.keyword);
        diagnostic.range = Span(at, kKeywordLength[static_cast<std::size_t>(diagnostic.keyword)]);
      } else {
        diagnostic.range = WordRange(LocateWritten(statement, diagnostic.statementColumn, diagnostic.keyword));
      }
      break;
    }
    case DiagnosticKind::kMaxLineNumber:
    case DiagnosticKind::kMaxCharsPerLine:
    case DiagnosticKind::kMaxOutputLines:
      // The statement as a whole.
      diagnostic.range = ToLineEnd(Locate(statement, 0));
      break;
    default: break;
  }
}

}  // namespace velprep
