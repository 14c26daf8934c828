// The warning checks that look at one statement or one label, and the names and texts of
// the warnings.
#include "checks/warnings.h"

#include <algorithm>
#include <array>

#include "model/reporter.h"
#include "model/token.h"
#include "text/char_class.h"
#include "text/statement_scan.h"

namespace velprep {
namespace {

// The keywords of the BASICs that velprep's programs are written for, statements and
// functions alike (without the $ of the string functions).
constexpr std::string_view kKeywords[] = {
    "ABS",    "AND",    "ASC",   "ATN",    "AUTO",   "BEEP",      "CALL",   "CDBL",   "CHAIN",  "CHR",    "CINT",
    "CIRCLE", "CLEAR",  "CLOSE", "CLS",    "COLOR",  "COMMON",    "CONT",   "COS",    "CSNG",   "CVD",    "CVI",
    "CVS",    "DATA",   "DATE",  "DEF",    "DEFDBL", "DEFINT",    "DEFSNG", "DEFSTR", "DELETE", "DIM",    "DRAW",
    "EDIT",   "ELSE",   "END",   "EOF",    "EQV",    "ERASE",     "ERL",    "ERR",    "ERROR",  "EXP",    "FIELD",
    "FILES",  "FIX",    "FN",    "FOR",    "FRE",    "GET",       "GOSUB",  "GOTO",   "HEX",    "HOME",   "IF",
    "IMP",    "INKEY",  "INP",   "INPUT",  "INSTR",  "INT",       "KEY",    "KILL",   "LEFT",   "LEN",    "LET",
    "LINE",   "LIST",   "LLIST", "LOAD",   "LOC",    "LOCATE",    "LOF",    "LOG",    "LPOS",   "LPRINT", "LSET",
    "MERGE",  "MID",    "MKD",   "MKI",    "MKS",    "MOD",       "NAME",   "NEW",    "NEXT",   "NOT",    "OCT",
    "OFF",    "ON",     "OPEN",  "OPTION", "OR",     "OUT",       "PAINT",  "PEEK",   "PLAY",   "POINT",  "POKE",
    "POS",    "PRESET", "PRINT", "PSET",   "PUT",    "RANDOMIZE", "READ",   "REM",    "RENUM",  "RESET",  "RESTORE",
    "RESUME", "RETURN", "RIGHT", "RND",    "RSET",   "RUN",       "SAVE",   "SCREEN", "SGN",    "SIN",    "SOUND",
    "SPACE",  "SPC",    "SQR",   "STEP",   "STOP",   "STR",       "STRING", "SWAP",   "SYSTEM", "TAB",    "TAN",
    "THEN",   "TIME",   "TO",    "TROFF",  "TRON",   "USING",     "USR",    "VAL",    "VARPTR", "WAIT",   "WEND",
    "WHILE",  "WIDTH",  "WRITE", "XOR",
};

bool StartsWithText(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && TextEquals(text.substr(0, prefix.size()), prefix);
}

class TargetScanner {
 public:
  TargetScanner(std::string_view text, bool numbersAreRenumbered, const std::function<bool(std::string_view)>& isLabel)
      : text_(text), renumbered_(numbersAreRenumbered), isLabel_(isLabel) {}

  std::vector<UnreplacedTarget> Scan() {
    std::size_t pos = 0;
    bool onStatement = false;  // an ON stands earlier in this statement
    while (pos < text_.size()) {
      const char c = text_[pos];
      if (c == '"') {
        pos = SkipString(text_, pos);
        continue;
      }
      if (c == ':') onStatement = false;
      if (!IsLetter(c) || (pos > 0 && IsLetter(text_[pos - 1]))) {
        ++pos;
        continue;
      }
      const std::size_t end = LetterRunEnd(text_, pos);
      const std::string_view word = text_.substr(pos, end - pos);
      pos = end;
      if (TextEquals(word, "REM")) break;  // the rest of the line is a remark
      if (TextEquals(word, "DATA")) {
        pos = StatementEnd(text_, pos);
      } else if (TextEquals(word, "ON")) {
        onStatement = true;
      } else if (TextEquals(word, "GO")) {
        pos = CheckGoTo(pos, onStatement);
        onStatement = false;
      } else if (onStatement && (TextEquals(word, "GOTO") || TextEquals(word, "GOSUB"))) {
        onStatement = false;
        const std::string list = "ON ... " + std::string(word);
        // The first target follows the keyword and is replaced; every later one needs XX.
        for (pos = EntryEnd(text_, pos); pos < text_.size() && text_[pos] == ','; pos = EntryEnd(text_, pos + 1)) {
          Check(pos + 1, list);
        }
      } else if (TextEquals(word, "THEN") || TextEquals(word, "ELSE") || TextEquals(word, "RESTORE") ||
                 TextEquals(word, "RUN") || TextEquals(word, "RESUME")) {
        Check(pos, std::string(word));
      }
    }
    return std::move(found_);
  }

 private:
  // Looks at what follows `pos` as a target of `after`.
  void Check(std::size_t pos, const std::string& after, bool twoWords = false) {
    pos = SkipBlanks(text_, pos);
    if (pos >= text_.size() || StartsWithText(text_.substr(pos), kMarkerKeyword)) return;
    const std::size_t end = LabelRunEnd(text_, pos);
    if (end == pos || !EndsTarget(text_, end)) return;
    const std::string_view target = text_.substr(pos, end - pos);
    if (IsDigit(target[0])) {
      // RESUME 0 goes back to the statement that failed; it names no line.
      if (!renumbered_ || (TextEquals(after, "RESUME") && target.find_first_not_of('0') == std::string_view::npos)) {
        return;
      }
      found_.push_back({pos, std::string(target), after, true, twoWords});
      return;
    }
    if (IsBasicKeyword(target) || !isLabel_(target)) return;  // a statement: THEN PRINT, RESUME NEXT
    found_.push_back({pos, std::string(target), after, false, twoWords});
  }

  // GO at `pos` (behind the word): with TO or SUB as the next word it is BASIC's GOTO or
  // GOSUB in two words, whose targets velprep does not replace; in an ON statement every
  // target of the list. Answers where the scan goes on.
  std::size_t CheckGoTo(std::size_t pos, bool onStatement) {
    const std::size_t begin = SkipBlanks(text_, pos);
    if (begin == pos || begin >= text_.size() || !IsLetter(text_[begin])) return pos;
    const std::size_t end = LetterRunEnd(text_, begin);
    const std::string_view second = text_.substr(begin, end - begin);
    if (!TextEquals(second, "TO") && !TextEquals(second, "SUB")) return pos;
    const std::string after =
        std::string(onStatement ? "ON ... GO " : "GO ").append(TextEquals(second, "TO") ? "TO" : "SUB");
    if (!onStatement) {
      Check(end, after, true);
      return end;
    }
    pos = end;
    for (;;) {
      Check(pos, after, true);
      pos = EntryEnd(text_, pos);
      if (pos >= text_.size() || text_[pos] != ',') return pos;
      ++pos;
    }
  }

  std::string_view text_;
  bool renumbered_;
  const std::function<bool(std::string_view)>& isLabel_;
  std::vector<UnreplacedTarget> found_;
};

}  // namespace

std::string_view WarningName(WarningKind kind) { return RowOf(kind).name; }

std::optional<WarningKind> WarningNamed(std::string_view name) {
  for (const WarningRow& row : kWarningRows) {
    if (row.name == name) return row.kind;
  }
  return std::nullopt;
}

std::string FormatLocated(std::string_view file, std::uint64_t line, std::size_t column, std::string_view severity,
                          std::string_view text) {
  std::string located(file);
  located.append(":").append(std::to_string(line)).append(":").append(std::to_string(column)).append(": ");
  return located.append(severity).append(": ").append(text);
}

std::string FormatWarning(std::string_view file, const Warning& warning, bool asError) {
  return FormatLocated(file, warning.inputLine, warning.column, asError ? "error" : "warning", warning.text)
      .append(asError ? " [-Werror=" : " [-W")
      .append(WarningName(warning.kind))
      .append("]");
}

std::optional<std::size_t> LabelDistance(std::string_view a, std::string_view b, std::size_t limit) {
  if (a.size() > b.size()) std::swap(a, b);
  if (b.size() - a.size() > limit) return std::nullopt;
  // Rows of the table of distances between the prefixes, within `limit` of the diagonal;
  // a cell outside the band counts as over the limit.
  const std::size_t over = limit + 1;
  const std::size_t width = b.size() + 1;
  std::vector<std::size_t> before(width, over), previous(width, over), current(width, over);
  for (std::size_t j = 0; j <= std::min(b.size(), limit); ++j) previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    const std::size_t from = i > limit ? i - limit : 0;
    const std::size_t to = std::min(b.size(), i + limit);
    std::fill(current.begin(), current.end(), over);
    if (from == 0) current[0] = i;
    std::size_t best = current[0];
    for (std::size_t j = std::max<std::size_t>(from, 1); j <= to; ++j) {
      const bool same = ToUpper(a[i - 1]) == ToUpper(b[j - 1]);
      std::size_t d = std::min({previous[j - 1] + (same ? 0 : 1), previous[j] + 1, current[j - 1] + 1});
      if (i > 1 && j > 1 && ToUpper(a[i - 1]) == ToUpper(b[j - 2]) && ToUpper(a[i - 2]) == ToUpper(b[j - 1])) {
        d = std::min(d, before[j - 2] + 1);
      }
      current[j] = std::min(d, over);
      best = std::min(best, current[j]);
    }
    if (best > limit) return std::nullopt;
    std::swap(before, previous);
    std::swap(previous, current);
  }
  if (previous[b.size()] > limit) return std::nullopt;
  return previous[b.size()];
}

NearestLabelSearch::NearestLabelSearch(std::string_view missing)
    : missing_(missing), limit_(missing.size() / 3), best_(limit_ + 1) {}

std::size_t NearestLabelSearch::Consider(std::string_view label) {
  // A number names no label that is like it; a written line number is no name to offer.
  if (missing_.empty() || IsDigit(missing_[0]) || label.empty() || IsDigit(label[0])) return 0;
  const std::size_t gap =
      label.size() > missing_.size() ? label.size() - missing_.size() : missing_.size() - label.size();
  if (gap > std::min(limit_, best_)) return 0;
  const std::optional<std::size_t> distance = LabelDistance(missing_, label, std::min(limit_, best_));
  const std::size_t work = std::min(label.size(), missing_.size()) * (2 * limit_ + 1);
  if (!distance) return work;
  if (*distance < best_) {
    best_ = *distance;
    names_.clear();
  }
  if (names_.size() < kShown) names_.emplace_back(label);
  return work;
}

std::string DidYouMean(const std::vector<std::string>& names) {
  if (names.empty()) return "";
  std::string text = "did you mean ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text.append(i + 1 == names.size() ? " or " : ", ");
    text.append(names[i]);
  }
  return text.append("?");
}

std::vector<UnreplacedTarget> FindUnreplacedTargets(std::string_view statement, bool numbersAreRenumbered,
                                                    const std::function<bool(std::string_view)>& isLabel) {
  return TargetScanner(statement, numbersAreRenumbered, isLabel).Scan();
}

std::string UnreplacedText(const UnreplacedTarget& target) {
  std::string text = target.number ? "line number " : "label ";
  text.append(target.target).append(" after ").append(target.after);
  text.append(target.number ? " keeps its written number while the statements are numbered anew"
                            : " is not replaced by a line number");
  if (target.twoWords) {
    return text.append("; write ")
        .append(target.after.substr(target.after.size() - 2) == "TO" ? "GOTO" : "GOSUB")
        .append(" in one word, or XX in front of it");
  }
  return text.append("; write XX in front of it");
}

bool TargetKeywordEndsAt(std::string_view text, std::size_t at) {
  at = std::min(at, text.size());
  std::size_t begin = at;
  while (begin > 0 && IsLetter(text[begin - 1])) --begin;
  const std::string_view word = text.substr(begin, at - begin);
  return TextEquals(word, "THEN") || TextEquals(word, "ELSE") || TextEquals(word, "RESTORE") ||
         TextEquals(word, "RUN") || TextEquals(word, "RESUME");
}

std::size_t RemarkBegin(std::string_view statement) {
  // The same tokens as the read pass's REM rule: REMARK or a quoted REM is none.
  if (statement.size() < 3) return std::string_view::npos;
  for (std::size_t pos = 0;;) {
    const TokenSpan token = ScanToken(statement, pos);
    if (TextEquals(statement.substr(token.begin, token.end - token.begin), "REM")) return token.begin;
    if (token.reachedEnd) return std::string_view::npos;
    pos = token.end;
  }
}

bool IsBasicKeyword(std::string_view word) {
  if (word.empty()) return false;
  // Only the keywords of the word's first letter are compared.
  static_assert(std::is_sorted(std::begin(kKeywords), std::end(kKeywords)));
  const char first = ToUpper(word.front());
  const auto byFirst = [](std::string_view keyword, char letter) { return keyword.front() < letter; };
  for (auto k = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), first, byFirst);
       k != std::end(kKeywords) && k->front() == first; ++k) {
    if (TextEquals(*k, word)) return true;
  }
  return false;
}

std::optional<std::string> KeywordLabelText(std::string_view label) {
  if (IsBasicKeyword(label)) {
    const std::string name(label);
    return "label " + name + " is spelled like a BASIC keyword; if the statement " + name +
           " was meant, write a blank in front of its colon, else rename the label";
  }
  // GOTO and GOSUB both begin with a G, the marker with an X: most labels hold neither.
  if (label.find_first_of("GgXx") == std::string_view::npos) return std::nullopt;
  const std::string name(label);
  for (const std::string_view keyword : {kGotoKeyword, kGosubKeyword}) {
    if (StartsWithText(label, keyword)) {
      return "label " + name + " begins with " + std::string(keyword) + ", which velprep finds inside it" +
             " and takes what follows for a label; rename the label";
    }
  }
  // Further in, GOTO and GOSUB are found all the same wherever the label is referenced
  // after a keyword replaced later (GOSUB AGOTO reads no label after the GOTO in it).
  for (const std::string_view keyword : {kGotoKeyword, kGosubKeyword}) {
    if (TextFind(label, keyword, 0) != std::string_view::npos) {
      return "label " + name + " holds " + std::string(keyword) + ", which velprep finds inside it" +
             " and takes what follows for a label; rename the label";
    }
  }
  if (StartsWithText(label, kMarkerKeyword)) {
    return "label " + name + " begins with XX, which velprep takes for its marker and deletes; rename the label";
  }
  return std::nullopt;
}

}  // namespace velprep
