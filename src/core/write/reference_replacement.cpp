// Replaces the label after each GOTO, GOSUB and XX marker by the number of the line that
// the label names. The keyword is found anywhere, in any letter case, inside names and
// quoted text too. The marker itself is deleted, and the character that directly
// followed it is passed over before the label is read.
//
// The text is rebuilt as it is scanned, so a line is handled in time linear in its
// length however many references it holds.
#include <algorithm>
#include <charconv>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "model/document.h"
#include "text/char_class.h"

namespace velprep {
namespace {

// The text of a line rebuilt from pieces of itself and from numbers. It is written over
// the text itself while it stays behind what has been read, which it does unless the
// numbers come out longer than their labels: a line of many megabytes then needs no
// second buffer. From the first number that would overtake the reading, it goes into a
// buffer of its own.
//
// `places`, when it keeps places, is told before the text first changes, so that it can
// keep the text as it was.
class RebuiltText {
 public:
  RebuiltText(VelBasicLine& line, SourcePlaces& places) : line_(line), text_(line.text().str()), places_(places) {}

  // Appends text[from, from + count); `from` is at or after everything appended so far.
  void Copy(std::size_t from, std::size_t count) {
    if (inPlace_) {
      if (written_ != from && count > 0) {
        Changing();
        std::memmove(text_.data() + written_, text_.data() + from, count);
      }
    } else {
      AppendToSpare(text_.data() + from, count);
    }
    written_ += count;
  }
  // Appends `bytes`; the text from `readTo` on is still to be read.
  void Put(std::string_view bytes, std::size_t readTo) {
    Changing();
    if (inPlace_ && written_ + bytes.size() > readTo) {
      // Room for numbers somewhat longer than their labels, so that the line is rarely
      // moved while it grows.
      spare_.reserve(text_.size() + text_.size() / 4);
      spare_.assign(text_, 0, written_);
      inPlace_ = false;
    }
    if (inPlace_) {
      std::memcpy(text_.data() + written_, bytes.data(), bytes.size());
    } else {
      AppendToSpare(bytes.data(), bytes.size());
    }
    written_ += bytes.size();
  }
  // Makes the rebuilt text the line's text.
  void Finish() {
    if (inPlace_) {
      if (written_ != text_.size()) Changing();
      text_.resize(written_);
    } else {
      spare_.resize(written_);
      text_ = std::move(spare_);
    }
  }

 private:
  // Writes `count` bytes behind the `written_` bytes of the buffer of its own. The
  // buffer's size runs ahead of what is written, by 16 KiB at most within the room
  // it has, so that each of a line's millions of pieces is one copy.
  void AppendToSpare(const char* bytes, std::size_t count) {
    constexpr std::size_t kStep = std::size_t{1} << 14;
    if (count > spare_.size() - written_) {
      spare_.resize(std::max(written_ + count, std::min(spare_.capacity(), spare_.size() + kStep)));
    }
    std::memcpy(spare_.data() + written_, bytes, count);
  }

  void Changing() {
    if (!changed_ && places_.On()) places_.BeforeChange(line_);
    changed_ = true;
  }

  VelBasicLine& line_;
  std::string& text_;
  SourcePlaces& places_;
  bool changed_ = false;
  std::string spare_;  // once the text no longer fits where it stands: its first `written_` bytes
  bool inPlace_ = true;
  std::size_t written_ = 0;
};

// Whether two texts hold the same bytes; a label is mostly a few characters, and those
// are compared without a call.
bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  if (a.size() > 16) return a == b;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

// Counts the double quotes of a text as it is read, for telling whether a place stands
// inside a quoted string. The bytes counted must still be the ones read, so the count is
// brought up to a place before the rebuilt text is written over it.
class QuoteCount {
 public:
  explicit QuoteCount(std::string_view text) : text_(text) {}
  // Counts up to `to`, and answers whether an odd number of quotes stands in front of it.
  bool OddBefore(std::size_t to) {
    if (to > counted_) {
      odd_ ^= std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                         text_.begin() + static_cast<std::ptrdiff_t>(to), '"') &
              1;
      counted_ = to;
    }
    return odd_;
  }

 private:
  std::string_view text_;
  std::size_t counted_ = 0;
  bool odd_ = false;
};

// Where the run of label characters from `from` on ends. Most labels are short: their
// bytes are looked at one by one, and only a run longer than a few bytes goes on sixteen
// at a time.
std::size_t LabelEnd(std::string_view text, std::size_t from) {
  const std::size_t size = text.size();
  const std::size_t start = from;
  while (from < size && IsLabelChar(text[from])) {
    if (++from - start == 3) break;
  }
  if (from - start < 3) return from;
#if defined(__SSE2__)
  // A letter in either case (a byte from A to Z with its 0x20 bit set is one from a to z),
  // a digit or an underscore. The comparisons are signed, so no byte from 0x80 on falls
  // in a range.
  for (; from + 16 <= size; from += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    const __m128i lower = _mm_or_si128(bytes, _mm_set1_epi8(0x20));
    const __m128i letters =
        _mm_and_si128(_mm_cmpgt_epi8(lower, _mm_set1_epi8('a' - 1)), _mm_cmplt_epi8(lower, _mm_set1_epi8('z' + 1)));
    const __m128i digits =
        _mm_and_si128(_mm_cmpgt_epi8(bytes, _mm_set1_epi8('0' - 1)), _mm_cmplt_epi8(bytes, _mm_set1_epi8('9' + 1)));
    const __m128i inLabel = _mm_or_si128(_mm_or_si128(letters, digits), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('_')));
    const unsigned others = ~static_cast<unsigned>(_mm_movemask_epi8(inLabel)) & 0xFFFFu;
    if (others != 0) return from + static_cast<std::size_t>(__builtin_ctz(others));
  }
#endif
  while (from < size && IsLabelChar(text[from])) ++from;
  return from;
}

ReferenceKeyword KeywordOf(std::string_view word) {
  if (TextEquals(word, kGotoKeyword)) return ReferenceKeyword::kGoto;
  if (TextEquals(word, kGosubKeyword)) return ReferenceKeyword::kGosub;
  return ReferenceKeyword::kMarker;
}

}  // namespace

VelBasicDocument::KeywordSearch::KeywordSearch(std::string_view keyword)
    : word(keyword), kind(KeywordOf(keyword)), searcher(keyword) {}

void VelBasicDocument::ReplaceReferences(const VelBasicString& keyword, VelBasicLine& line, Reporter& reporter) {
  ReplaceReferences(KeywordSearch(keyword.view()), line, reporter);
}

void VelBasicDocument::ReplaceReferences(const KeywordSearch& keyword, VelBasicLine& line, Reporter& reporter) {
  const std::string_view text = line.text().view();
  const std::string_view word = keyword.word;
  if (word.empty()) return;
  const ReferenceKeyword kind = keyword.kind;
  const bool marker = kind == ReferenceKeyword::kMarker;
  const TextSearcher& search = keyword.searcher;
  std::size_t found = search.Find(text, 0);
  if (found == std::string_view::npos) return;
  // Only a reporter that wants events is told of the replacements, and only then are
  // the quotes counted, in a text that holds one.
  const bool events = reporter.WantsEvents();
  const bool quoted = events && std::memchr(text.data(), '"', text.size()) != nullptr;
  QuoteCount quotes(quoted ? text : std::string_view());
  // A reporter that does not want each replacement of this statement hears of each label
  // once for each run of replacements of it; a statement whose places are never asked
  // for is not followed through its edits.
  const bool everyReplacement = events && reporter.WantsReplacementsIn(line);
  const bool followEdits = places.On() && places.Keeps(line);
  // A refused reference is placed only for a reporter that shows every place.
  SourcePlaces* const placing = events && reporter.WantsEveryPlace() ? &places : nullptr;
  // A reporter that does not want each refusal hears of a row of them at once, before
  // anything else it is told.
  const bool eachRefusal = reporter.WantsEachRefusalIn(line);
  DiagnosticKind rowKind = DiagnosticKind::kLabelNotFound;
  std::uint64_t row = 0;
  const auto endRow = [&] {
    line.SetErrors(rowKind, kind, row, reporter);
    row = 0;
  };

  RebuiltText result(line, places);
  // text[0, settled) is in `result`, changed where it had to be; what follows goes in
  // unchanged up to the next label replaced, in one piece.
  std::size_t settled = 0;
  // The run of label characters read last: a label read inside it ends where it ends.
  std::size_t runBegin = 0;
  std::size_t runEnd = 0;
  // The label looked up last (a copy: the text may be rebuilt over it), what it named
  // and that line's number as text: a line often names one label many times.
  std::string lastLabel;
  const VelBasicLine* lastTarget = nullptr;
  const VelBasicLine* digitsOf = nullptr;
  char digits[8];
  std::size_t digitsSize = 0;

  for (;;) {
    const bool insideString = quoted && quotes.OddBefore(found);
    // Written over or not, the byte in front of the keyword is a label character when
    // the one read there was.
    const bool insideWord = everyReplacement && found > 0 && IsLabelChar(text[found - 1]);
    // A reference that is refused: the label read (none for NoLabel) and where it stands.
    const auto refuse = [&](DiagnosticKind refused, std::string_view label, std::size_t labelColumn) {
      if (!eachRefusal) {
        if (row > 0 && refused != rowKind) endRow();
        rowKind = refused;
        ++row;
        return;
      }
      Diagnostic diagnostic(refused);
      diagnostic.label = label;
      diagnostic.statementColumn = labelColumn;
      diagnostic.keyword = kind;
      diagnostic.keywordColumn = found;
      diagnostic.insideString = insideString;
      line.SetError(diagnostic, reporter, placing);
    };
    std::size_t reading;
    if (marker) {
      // The marker goes, and the character after it is kept as it is.
      const std::size_t after = found + word.size();
      if (quoted) quotes.OddBefore(std::min(after + 1, text.size()));
      result.Copy(settled, found - settled);
      if (after >= text.size()) {  // a marker that ends the text has no label
        settled = after;
        refuse(DiagnosticKind::kNoLabel, {}, found);
        break;
      }
      result.Copy(after, 1);
      reading = after + 1;
      settled = reading;
    } else {
      reading = found + word.size();
    }

    std::size_t labelBegin = reading;
    while (labelBegin < text.size() && IsWhiteSpace(text[labelBegin])) ++labelBegin;
    if (labelBegin >= text.size()) {
      refuse(DiagnosticKind::kNoLabel, {}, found);
      break;
    }
    if (labelBegin < runBegin || labelBegin >= runEnd) {
      runBegin = labelBegin;
      runEnd = LabelEnd(text, labelBegin);
    }
    const std::size_t labelEnd = runEnd;
    const std::size_t length = labelEnd - labelBegin;
    const VelBasicLine* target = nullptr;
    bool newLabel = false;  // not the label looked up last
    if (length > 0 && labels.HoldsLabelOfLength(length)) {
      const std::string_view label = text.substr(labelBegin, length);
      if (SameBytes(label, lastLabel)) {
        target = lastTarget;
      } else {
        target = labels.FindLine(label);
        lastLabel.assign(label);
        lastTarget = target;
        newLabel = true;
      }
    }

    std::size_t searchFrom;
    if (target == nullptr) {
      // The label stays in the text, and the next search runs over it.
      refuse(DiagnosticKind::kLabelNotFound, text.substr(labelBegin, length), labelBegin);
      searchFrom = reading;
    } else {
      if (target != digitsOf) {
        digitsOf = target;
        digitsSize =
            static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, target->number).ptr - digits);
      }
      if (quoted) quotes.OddBefore(labelEnd);
      if (row > 0) endRow();
      if (everyReplacement) {
        const Replacement replacement{
            kind,           line.inputLineNumber, found,      labelBegin, text.substr(labelBegin, length),
            target->number, insideString,         insideWord, &line,      target,
            &places};
        reporter.ReferenceReplaced(replacement);
      } else if (events && newLabel) {
        // The label looked up before was found and told of already.
        reporter.LabelReferenced(text.substr(labelBegin, length));
      }
      if (followEdits) places.Replaced(line, kind, labelBegin, length, digitsSize);
      result.Copy(settled, labelBegin - settled);
      result.Put(std::string_view(digits, digitsSize), labelEnd);
      // The next search starts at the reading position; the white space and digits in
      // front of `labelEnd` cannot begin a keyword, so it may as well start there.
      settled = labelEnd;
      searchFrom = labelEnd;
    }
    found = search.Find(text, searchFrom);
    if (found == std::string_view::npos) break;
  }
  if (row > 0) endRow();
  if (settled < text.size()) result.Copy(settled, text.size() - settled);
  result.Finish();
}

}  // namespace velprep
