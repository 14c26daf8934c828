// The way back from a place in a statement's text to the input line it came from.
#include "model/source_places.h"

#include <algorithm>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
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
// Whether `p[1]` begins GOTO, GOSUB or XX, in either case, with no label character in
// front of it and, behind it, nothing that runs on into a word (behind the marker, white
// space): a reference that gives no warning wherever it stands. Reads `p[0]` to `p[6]`.
// Only the wide scan, which finds such references 16 places at a time, asks.
bool PlainReferenceAt(const char* p) {
  const auto is = [&](int at, char letter) { return (p[at] | 0x20) == letter; };
  const auto endsWord = [&](int at) { return !IsLetter(p[at]) && p[at] != '_'; };
  if (IsLabelChar(p[0])) return false;
  if (is(1, 'x')) return is(2, 'x') && IsWhiteSpace(p[3]);
  if (!is(1, 'g') || !is(2, 'o')) return false;
  if (is(3, 't')) return is(4, 'o') && endsWord(5);
  return is(3, 's') && is(4, 'u') && is(5, 'b') && endsWord(6);
}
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
  // Sixteen places at a time, each by its byte and the one behind it: the mask of the
  // places where a word looked for may begin is walked lowest first, and the other bytes
  // of a line cost a share of a few comparisons each.
  const auto splat = [](char c) { return _mm_set1_epi8(c); };
  const __m128i bit5 = splat(0x20);
  for (; i + 17 <= size && found != kBoth; i += 16) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i));
    const __m128i first = _mm_or_si128(bytes, bit5);
    const __m128i second = _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(line.data() + i + 1)), bit5);
    const auto pair = [&](char a, char b) {
      return _mm_and_si128(_mm_cmpeq_epi8(first, splat(a)), _mm_cmpeq_epi8(second, splat(b)));
    };
    __m128i starts = _mm_or_si128(_mm_cmpeq_epi8(bytes, splat(',')), _mm_cmpeq_epi8(bytes, splat('"')));
    starts = _mm_or_si128(starts, _mm_or_si128(pair('g', 'o'), pair('x', 'x')));
    starts = _mm_or_si128(starts, _mm_or_si128(pair('t', 'h'), pair('e', 'l')));
    starts = _mm_or_si128(starts, _mm_or_si128(pair('r', 'e'), pair('r', 'u')));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(starts)); mask != 0; mask &= mask - 1) {
      const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
      if (at > 0 && at + 6 < size && PlainReferenceAt(line.data() + at - 1)) {
        sawKeyword();
      } else if (kFindingStarts[static_cast<unsigned char>(line[at])]) {
        look(at);
      }
    }
  }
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
