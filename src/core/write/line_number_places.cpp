// Under --all-targets: replaces the label at every place where BASIC expects a line
// number without a GOTO or GOSUB in front of it: after THEN and ELSE, each entry of an
// ON ... GOTO or ON ... GOSUB list (the first one is the GOTO's or GOSUB's own), after
// RESTORE, RUN and RESUME, and after GO TO and GO SUB written in two words. Only a word
// that stands alone as the target (the end, a colon, a comma or ELSE behind it) and is a
// defined label is replaced; a statement there (THEN PRINT, RESUME NEXT) is left alone.
// Quoted text, DATA statements and remarks are passed over.
#include "write/line_number_places.h"

#include <algorithm>
#include <charconv>

#include "checks/warnings.h"
#include "model/document.h"
#include "model/source_places.h"
#include "model/token.h"
#include "text/char_class.h"
#include "text/statement_scan.h"

namespace velprep {
namespace {

// The words the scanner acts on.
enum class Word { kOther, kRem, kData, kOn, kGoto, kGosub, kGo, kPlace, kResume };

// `word` in any letter case is `upper`, which is in upper case.
inline bool Is(std::string_view word, std::string_view upper) {
  for (std::size_t i = 0; i < upper.size(); ++i) {
    if (ToUpper(word[i]) != upper[i]) return false;
  }
  return true;
}

// Which of them `word` is, in any letter case; told apart by length first, since a line
// of many references meets a word at every few characters.
Word WordKind(std::string_view word) {
  switch (word.size()) {
    case 2:
      if (Is(word, "ON")) return Word::kOn;
      if (Is(word, "GO")) return Word::kGo;
      break;
    case 3:
      if (Is(word, "REM")) return Word::kRem;
      if (Is(word, "RUN")) return Word::kPlace;
      break;
    case 4:
      if (Is(word, "GOTO")) return Word::kGoto;
      if (Is(word, "THEN") || Is(word, "ELSE")) return Word::kPlace;
      if (Is(word, "DATA")) return Word::kData;
      break;
    case 5:
      if (Is(word, "GOSUB")) return Word::kGosub;
      break;
    case 6:
      if (Is(word, "RESUME")) return Word::kResume;
      break;
    case 7:
      if (Is(word, "RESTORE")) return Word::kPlace;
      break;
    default: break;
  }
  return Word::kOther;
}

class PlaceScanner {
 public:
  explicit PlaceScanner(std::string_view text) : text_(text) {}

  std::vector<LineNumberPlace> Scan() {
    std::size_t pos = 0;
    bool onStatement = false;  // an ON stands earlier in this statement
    while (pos < text_.size()) {
      const char c = text_[pos];
      if (c == '"') {
        pos = SkipString(text_, pos);
        continue;
      }
      if (!IsLetter(c)) {
        if (c == ':') onStatement = false;
        // Digits and underscores run into a word behind them (X1THEN is THEN); letters
        // are always taken a whole word at a time.
        ++pos;
        continue;
      }
      const std::size_t begin = pos;
      const std::string_view word = WordAt(text_, pos);
      pos += word.size();
      switch (WordKind(word)) {
        case Word::kRem: return std::move(found_);  // the rest of the line is a remark
        case Word::kData: pos = StatementEnd(text_, pos); break;
        case Word::kOn: onStatement = true; break;
        case Word::kGoto:
        case Word::kGosub:
          // The first target is the keyword's own; in an ON list every later one is here.
          if (onStatement) pos = List(begin, pos, false);
          onStatement = false;
          break;
        case Word::kGo: {
          const std::size_t second = SkipBlanks(text_, pos);
          const std::string_view next = WordAt(text_, second);
          if (second > pos && (TextEquals(next, "TO") || TextEquals(next, "SUB"))) {
            pos = second + next.size();
            if (onStatement) {
              pos = List(begin, pos, true);
            } else {
              Add(begin, pos, false);
            }
            onStatement = false;
          }
          break;
        }
        case Word::kPlace: Add(begin, pos, false); break;
        case Word::kResume: Add(begin, pos, true); break;
        case Word::kOther: break;
      }
    }
    return std::move(found_);
  }

 private:
  // The entries of the list behind `pos`, the first one among them when `withFirst`;
  // answers the end of the list.
  std::size_t List(std::size_t keyword, std::size_t pos, bool withFirst) {
    if (withFirst) Add(keyword, pos, false);
    for (pos = EntryEnd(text_, pos); pos < text_.size() && text_[pos] == ','; pos = EntryEnd(text_, pos + 1)) {
      Add(pos, pos + 1, false);
    }
    return pos;
  }

  // Takes what follows `pos` for a target when it stands alone there. RESUME 0 goes back
  // to the statement that failed and names no line.
  void Add(std::size_t keyword, std::size_t pos, bool resume) {
    pos = SkipBlanks(text_, pos);
    if (pos >= text_.size()) return;
    const std::size_t end = LabelRunEnd(text_, pos);
    if (end == pos || !EndsTarget(text_, end)) return;
    const std::string_view target = text_.substr(pos, end - pos);
    // A marker in front leaves the target to the marker's own replacement.
    if (TextEquals(target.substr(0, kMarkerKeyword.size()), kMarkerKeyword)) return;
    if (resume && target.find_first_not_of('0') == std::string_view::npos) return;
    if (!IsDigit(target[0]) && IsBasicKeyword(target)) return;  // a statement: THEN PRINT
    found_.push_back({keyword, pos, end - pos});
  }

  std::string_view text_;
  std::vector<LineNumberPlace> found_;
};

}  // namespace

std::vector<LineNumberPlace> FindLineNumberPlaces(std::string_view text) {
  // The read pass's look at a line tells, many places at a time, whether it may hold one:
  // a line of plain references is passed at once.
  if ((LineFindings(text, false) & kMayHoldTarget) == 0) return {};
  return PlaceScanner(text).Scan();
}

void VelBasicDocument::ReplaceLineNumberPlaces(VelBasicLine& line, Reporter& reporter) {
  const std::string_view text = line.text().view();
  const std::vector<LineNumberPlace> found = FindLineNumberPlaces(text);
  if (found.empty()) return;
  const bool events = reporter.WantsEvents();
  // A number as long as its label (a renumbered program: 100 for 120) is written over
  // it once every place is told, without a new string; the first one of another length
  // starts the statement anew in `rebuilt`.
  struct Overwrite {
    std::size_t at;
    std::size_t length;
    char digits[8];
  };
  constexpr std::size_t kOverwritesHeld = 8;
  Overwrite overwrites[kOverwritesHeld];
  std::size_t held = 0;
  bool inPlace = true;
  std::string rebuilt;
  std::size_t copied = 0;
  bool replaced = false;
  for (const LineNumberPlace& place : found) {
    const std::string_view label = text.substr(place.labelColumn, place.labelLength);
    const VelBasicLine* target = labels.FindLine(label);
    if (target == nullptr) continue;  // not a label: a variable or a word of BASIC
    replaced = true;
    char digits[8];
    const std::size_t length =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, target->number).ptr - digits);
    if (events) {
      const Replacement replacement{ReferenceKeyword::kLineNumberPlace,
                                    line.inputLineNumber,
                                    place.keywordColumn,
                                    place.labelColumn,
                                    label,
                                    target->number,
                                    false,
                                    false,
                                    &line,
                                    target,
                                    &places};
      reporter.ReferenceReplaced(replacement);
    }
    if (places.On())
      places.Replaced(line, ReferenceKeyword::kLineNumberPlace, place.labelColumn, place.labelLength, length);
    if (inPlace && length == place.labelLength && held < kOverwritesHeld) {
      Overwrite& overwrite = overwrites[held++];
      overwrite.at = place.labelColumn;
      overwrite.length = length;
      std::copy(digits, digits + length, overwrite.digits);
      continue;
    }
    if (inPlace) {
      inPlace = false;
      rebuilt.reserve(text.size() + 8);
      for (std::size_t n = 0; n < held; ++n) {
        rebuilt.append(text, copied, overwrites[n].at - copied).append(overwrites[n].digits, overwrites[n].length);
        copied = overwrites[n].at + overwrites[n].length;
      }
    }
    rebuilt.append(text, copied, place.labelColumn - copied).append(digits, length);
    copied = place.labelColumn + place.labelLength;
  }
  if (!replaced) return;
  if (places.On()) places.BeforeChange(line);
  if (inPlace) {
    std::string& own = line.text().str();
    for (std::size_t n = 0; n < held; ++n)
      own.replace(overwrites[n].at, overwrites[n].length, overwrites[n].digits, overwrites[n].length);
    return;
  }
  rebuilt.append(text, copied, std::string_view::npos);
  line.text().str() = std::move(rebuilt);
}

}  // namespace velprep
