// The conversion of a numbered program into labels, and its check through velprep's
// passes. velprep is to run with -R and -W, so every byte of a statement that holds no
// reference reaches its output as it stands; the conversion writes each statement so
// that velprep's replacements give back exactly the original text, and predicts the
// output from the original alone.
#include "import.h"

#include <algorithm>
#include <set>
#include <sstream>
#include <unordered_map>
#include <unordered_set>

#include "checks/warnings.h"
#include "model/document.h"
#include "model/line.h"
#include "model/token.h"
#include "text/char_class.h"
#include "text/decimal.h"
#include "text/dos_text_input.h"
#include "text/statement_scan.h"
#include "text/vel_string.h"
#include "write/line_number_places.h"

namespace velprep::import {
namespace {

// velprep's limits (model/line.h), as numbers of this conversion and in its messages.
constexpr std::int64_t kMaxNumber = kMaxLineNumber;
const std::string kMaxNumberText = std::to_string(kMaxLineNumber);
const std::string kMaxStatementsText = std::to_string(kMaxOutputLines);
const std::string kMaxLineLengthText = std::to_string(kMaxCharsPerLine);
const std::string kMaxOutputBytesText = std::to_string(kMaxOutputBytes);
constexpr std::int64_t kMaxBasicNumber = 65535;  // above it no BASIC has a line

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

// The word of letters at a place, read without a copy of its own: its length, and its
// first eight letters in upper case (every keyword read here is shorter).
class UpperWord {
 public:
  UpperWord(std::string_view text, std::size_t pos) : size_(LetterRunEnd(text, pos) - pos) {
    head_ = std::min(size_, sizeof letters_);
    for (std::size_t k = 0; k < head_; ++k) letters_[k] = ToUpper(text[pos + k]);
  }
  std::size_t size() const { return size_; }
  bool Is(std::string_view word) const { return size_ == word.size() && Head() == word; }
  bool StartsWith(std::string_view word) const { return Head().substr(0, word.size()) == word; }
  std::string Text() const { return std::string(Head()); }  // for a keyword, which is short

 private:
  std::string_view Head() const { return std::string_view(letters_, head_); }
  char letters_[8] = {};
  std::size_t size_;
  std::size_t head_;
};

std::string UpperWordAt(std::string_view text, std::size_t pos) {
  return Upper(text.substr(pos, LetterRunEnd(text, pos) - pos));
}

// A digit run's value, 65536 for anything larger.
std::int64_t NumberValue(std::string_view digits) { return LeadingDecimal<std::int64_t>(digits, kMaxBasicNumber + 1); }

// One line number written as a target.
struct Reference {
  std::size_t begin;  // its digits in the statement text
  std::size_t end;
  std::int64_t target;
  bool marker;     // not behind GOTO or GOSUB: velprep needs XX there, or --all-targets
  bool list;       // an entry behind a comma of an ON list
  bool separated;  // white space stands right in front of the digits, behind the keyword or comma
};

// One line of the numbered program.
struct Line {
  std::uint64_t fileLine;   // 1-based
  std::string_view raw;     // without its line end
  std::size_t numberBegin;  // the line number in `raw`
  std::int64_t number;
  std::size_t textBegin;  // where the statement text begins in `raw`
  std::string_view text;
  std::vector<Reference> references;
};

class Importer {
 public:
  Importer(std::string_view numbered, const ImportSettings& settings) : numbered_(numbered), settings_(settings) {}

  ImportResult Run() {
    ReadLines();
    if (lines_.empty() && result_.refusals.empty()) Refuse(1, 1, "the file holds no numbered line; nothing to import");
    for (Line& line : lines_) ScanStatement(line);
    CheckTargets();
    if (!result_.refusals.empty()) return Finish();
    ChooseNumbering();
    NameTargets();
    WriteLabelled();
    CheckLimits();
    if (!result_.refusals.empty()) return Finish();
    CheckThroughVelprep();
    return Finish();
  }

 private:
  void Refuse(std::uint64_t line, std::size_t column, std::string text) {
    result_.refusals.push_back({line, column, std::move(text)});
  }
  void Refuse(const Line& line, std::size_t offsetInText, std::string text) {
    Refuse(line.fileLine, line.textBegin + offsetInText + 1, std::move(text));
  }

  ImportResult Finish() {
    std::stable_sort(result_.refusals.begin(), result_.refusals.end(), [](const Refusal& a, const Refusal& b) {
      return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    if (!result_.refusals.empty()) {
      result_.labelled.clear();
      result_.velprepOptions.clear();
      result_.byteForByte = false;
    }
    return std::move(result_);
  }

  // ---- Reading the numbered program

  void ReadLines() {
    std::size_t pos = 0;
    std::uint64_t fileLine = 0;
    // Room for a program within velprep's limits at once; a larger one is refused.
    lines_.reserve(std::size_t{kMaxOutputLines} + 1);
    firstLineOf_.reserve(std::size_t{kMaxOutputLines} + 1);
    while (pos < numbered_.size()) {
      std::size_t end = numbered_.find('\n', pos);
      const bool lastLine = end == std::string_view::npos;
      if (lastLine) end = numbered_.size();
      std::string_view raw = numbered_.substr(pos, end - pos);
      pos = lastLine ? end : end + 1;
      ++fileLine;
      if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);  // a DOS line end
      ReadLine(fileLine, raw);
    }
    if (highNumbersAfter_ > 0) {
      // One reason for a program numbered past the limit, not one for each of its lines.
      std::string& text = result_.refusals[highNumberRefusal_].text;
      const std::size_t fix = text.find("; renumber");
      text.insert(fix, ", and so " + std::string(highNumbersAfter_ == 1 ? "is" : "are") + " the " +
                           std::to_string(highNumbersAfter_) + " line" + (highNumbersAfter_ == 1 ? "" : "s") +
                           " numbered after it");
    }
  }

  void ReadLine(std::uint64_t fileLine, std::string_view raw) {
    if (const std::size_t cr = raw.find('\r'); cr != std::string_view::npos) {
      Refuse(fileLine, cr + 1, "a carriage return inside the line, which velprep drops; remove it");
      return;
    }
    if (const std::size_t eof = raw.find('\x1a'); eof != std::string_view::npos) {
      Refuse(fileLine, eof + 1, "a control-Z byte, where velprep stops reading; remove it");
      return;
    }
    const std::size_t begin = SkipBlanks(raw, 0);
    if (begin == raw.size()) {
      Refuse(fileLine, 1, "an empty line, which velprep would keep as an empty statement; remove it");
      return;
    }
    if (!IsDigit(raw[begin])) {
      Refuse(fileLine, begin + 1,
             "the line has no line number; every line of a numbered program begins with its number: number it or "
             "remove it");
      return;
    }
    const std::size_t digitsEnd = DigitRunEnd(raw, begin);
    const std::string_view digits = raw.substr(begin, digitsEnd - begin);
    const std::int64_t number = NumberValue(digits);
    if (digits.size() > 1 && digits[0] == '0') {
      Refuse(fileLine, begin + 1,
             "line number " + std::string(digits) + " has a leading zero; write it as " + std::to_string(number));
      return;
    }
    if (number > kMaxNumber && highNumberRefusal_ != kNone) {
      ++highNumbersAfter_;  // counted in the first such line's reason
      return;
    }
    if (number > kMaxNumber) highNumberRefusal_ = result_.refusals.size();
    if (number > kMaxBasicNumber) {
      Refuse(fileLine, begin + 1,
             "line number " + std::string(digits) + " is above 65535, where no BASIC numbers a line; renumber the " +
                 "program below 30001");
      return;
    }
    if (number > kMaxNumber) {
      Refuse(fileLine, begin + 1,
             "line number " + std::string(digits) + " is above " + kMaxNumberText +
                 ", the highest that velprep writes; renumber the program below " + std::to_string(kMaxNumber + 1) +
                 " first");
      return;
    }
    // One blank between the number and the statement is velprep's own, which it writes
    // back; anything else belongs to the statement.
    const std::size_t textBegin = digitsEnd < raw.size() && raw[digitsEnd] == ' ' ? digitsEnd + 1 : digitsEnd;
    if (textBegin == raw.size()) {
      Refuse(fileLine, begin + 1,
             "line " + std::string(digits) + " holds no statement, and its label would name the next one; write a " +
                 "statement (REM) behind the number or remove the line");
      return;
    }
    if (!lines_.empty() && number <= lines_.back().number) {
      const auto first = firstLineOf_.find(number);
      if (first != firstLineOf_.end()) {
        Refuse(fileLine, begin + 1,
               "line number " + std::to_string(number) + " is numbered twice (first on line " +
                   std::to_string(first->second) + "); renumber one of them");
      } else {
        Refuse(fileLine, begin + 1,
               "line " + std::to_string(number) + " comes after line " + std::to_string(lines_.back().number) +
                   "; put the lines in the order of their numbers");
      }
      return;
    }
    firstLineOf_.emplace(number, fileLine);
    lines_.push_back({fileLine, raw, begin, number, textBegin, raw.substr(textBegin), {}});
  }

  // ---- The references of a statement

  // Reads the line number of a target at `pos` (blanks in front). Answers where reading
  // goes on; records the reference, or a refusal when a target is required and missing.
  std::size_t ReadTarget(Line& line, std::size_t pos, bool required, bool marker, bool list, const std::string& keyword,
                         bool resume = false, bool inList = false) {
    const std::string_view t = line.text;
    const std::size_t begin = SkipBlanks(t, pos);
    if (begin >= t.size() || !IsDigit(t[begin])) {
      if (required) {
        const bool nothing = begin >= t.size() || t[begin] == ':';
        const std::string jump = keyword.find("GOSUB") != std::string::npos || keyword == "GO SUB" ? "GOSUB" : "GOTO";
        Refuse(line, begin,
               nothing ? keyword + " without a line number, which velprep reports as a missing label; write the " +
                             "line number"
               : list || inList ? "a computed target in the list of ON ... " + jump +
                                      ", which velprep cannot follow; write a " + "line number in every entry"
                                : "a computed target after " + keyword + ", which velprep cannot follow; write line " +
                                      "numbers (ON ... " + jump + " with a list)");
      }
      return begin;
    }
    const std::size_t end = DigitRunEnd(t, begin);
    const std::string_view digits = t.substr(begin, end - begin);
    if (resume && digits.find_first_not_of('0') == std::string_view::npos) return end;  // RESUME 0
    if (digits.size() > 1 && digits[0] == '0') {
      Refuse(
          line, begin,
          "target " + std::string(digits) + " has a leading zero; write it as " + std::to_string(NumberValue(digits)));
      return end;
    }
    const std::size_t after = SkipBlanks(t, end);
    const UpperWord follower(t, std::min(after, t.size()));
    if (end < t.size() && IsLabelChar(t[end])) {
      Refuse(line, end,
             "a letter right behind line number " + std::string(digits) +
                 " would join the label that stands for it; write a blank between them");
      return end;
    }
    const bool ends = after == t.size() || t[after] == ':' || ((list || inList) && t[after] == ',') ||
                      follower.Is("ELSE") || follower.StartsWith("REM");
    if (!ends) {
      Refuse(line, begin,
             "a computed target after " + keyword + " (" + std::string(digits) + " and more), which velprep " +
                 "cannot follow; write line numbers");
      return end;
    }
    const bool separated = begin > pos && IsBlank(t[begin - 1]);
    line.references.push_back({begin, end, NumberValue(digits), marker, list, separated});
    return end;
  }

  // The target behind `pos` and, in an ON statement, the entries of its list.
  std::size_t ReadTargets(Line& line, std::size_t pos, bool firstIsMarked, bool onList, const std::string& keyword) {
    const std::string_view t = line.text;
    pos = ReadTarget(line, pos, true, firstIsMarked, false, keyword, false, onList);
    if (!onList) return pos;
    for (;;) {
      const std::size_t comma = SkipBlanks(t, pos);
      if (comma >= t.size() || t[comma] != ',') return comma;
      pos = ReadTarget(line, comma + 1, true, true, true, "ON ... " + keyword);
    }
  }

  void ScanStatement(Line& line) {
    const std::string_view t = line.text;
    std::vector<std::size_t> keywords;  // where the GOTO and GOSUB that are read as such stand
    std::size_t pos = 0;
    std::size_t remark = t.size();
    bool onStatement = false;
    while (pos < t.size()) {
      const char c = t[pos];
      if (c == '"') {
        pos = SkipString(t, pos);
        continue;
      }
      if (!IsLetter(c)) {
        if (c == ':') onStatement = false;
        ++pos;
        continue;
      }
      const std::size_t begin = pos;
      const UpperWord word(t, pos);
      pos += word.size();
      if (word.Is("REM")) {
        remark = begin;
        break;
      }
      if (word.Is("DATA")) {
        pos = StatementEnd(t, pos);
      } else if (word.Is("ERL")) {
        Refuse(line, begin,
               "ERL compares the failing line with line numbers, which the labelled program no longer holds; "
               "rewrite the test without ERL");
      } else if (word.Is("ON")) {
        onStatement = true;
      } else if (word.Is("GOTO") || word.Is("GOSUB")) {
        keywords.push_back(begin);
        pos = ReadTargets(line, pos, false, onStatement, word.Text());
        onStatement = false;
      } else if (word.Is("GO")) {
        const std::size_t second = SkipBlanks(t, pos);
        const UpperWord next(t, second);
        if (second > pos && (next.Is("TO") || next.Is("SUB"))) {
          pos = ReadTargets(line, second + next.size(), true, onStatement, "GO " + next.Text());
          onStatement = false;
        }
      } else if (word.Is("THEN") || word.Is("ELSE") || word.Is("RESTORE") || word.Is("RUN") || word.Is("RESUME")) {
        pos = ReadTarget(line, pos, false, true, false, word.Text(), word.Is("RESUME"));
      }
    }
    CheckForeignWords(line, keywords, remark);
  }

  // velprep finds GOTO, GOSUB and XX anywhere, inside names, strings and remarks too, and
  // replaces what follows: only the keywords read above may stand in the text.
  void CheckForeignWords(const Line& line, const std::vector<std::size_t>& keywords, std::size_t remark) {
    const std::string_view t = line.text;
    const auto where = [&](std::size_t at) -> std::string {
      if (at >= remark) return "in a remark";
      if (std::count(t.begin(), t.begin() + static_cast<std::ptrdiff_t>(at), '"') % 2 == 1) return "in a string";
      return "inside a name";
    };
    for (const std::string_view word : {kGotoKeyword, kGosubKeyword}) {
      for (std::size_t at = TextFind(t, word, 0); at != std::string_view::npos; at = TextFind(t, word, at + 1)) {
        if (std::binary_search(keywords.begin(), keywords.end(), at) && LetterRunEnd(t, at) == at + word.size() &&
            (at == 0 || !IsLetter(t[at - 1]))) {
          continue;
        }
        const std::string place = where(at);
        const std::string fix = place == "in a string"   ? "write it as \"GO\"+\"" + std::string(word.substr(2)) + "\""
                                : place == "in a remark" ? std::string("change the remark")
                                                         : std::string("rename the variable");
        Refuse(line, at,
               std::string(word) + " " + place + ", which velprep takes for a reference and replaces the word " +
                   "behind it; " + fix);
      }
    }
    for (std::size_t at = TextFind(t, kMarkerKeyword, 0); at != std::string_view::npos;
         at = TextFind(t, kMarkerKeyword, at + kMarkerKeyword.size())) {
      const std::string place = where(at);
      const std::string fix = place == "in a string"   ? "write it as \"X\"+\"X\""
                              : place == "in a remark" ? "change the remark"
                                                       : "rename the variable";
      Refuse(line, at, "XX " + place + ", which velprep takes for its marker and deletes; " + fix);
    }
  }

  void CheckTargets() {
    for (const Line& line : lines_) {
      for (const Reference& r : line.references) {
        if (firstLineOf_.count(r.target) == 0) {
          Refuse(line, r.begin,
                 "line " + std::to_string(r.target) + " is a target, but no line carries that number; correct " +
                     "the target or add the line");
        } else {
          targets_.insert(r.target);
        }
      }
    }
  }

  // ---- Numbers, labels and the labelled text

  void ChooseNumbering() {
    const std::int64_t first = lines_.front().number;
    const std::int64_t step = lines_.size() > 1 ? lines_[1].number - first : 10;
    bool sequence = true;
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      sequence = sequence && lines_[k].number == first + static_cast<std::int64_t>(k) * step;
    }
    // Another numbering keeps the first number where the steps of 10 fit under 30001.
    start_ = first;
    step_ = sequence ? step : 10;
    if (!sequence && first + static_cast<std::int64_t>(lines_.size() - 1) * 10 > kMaxNumber) start_ = 10;
    for (std::size_t k = 0; k < lines_.size(); ++k)
      newNumber_[lines_[k].number] = start_ + static_cast<std::int64_t>(k) * step_;
  }

  // Whether velprep reads `name` as the label it is: no BASIC keyword, no GOTO, GOSUB or
  // XX inside it (velprep finds them there), no digit in front.
  static bool Readable(const std::string& name) {
    if (name.empty() || IsDigit(name[0]) || IsBasicKeyword(name)) return false;
    if (!std::all_of(name.begin(), name.end(), [](char c) { return IsLabelChar(c); })) return false;
    const std::string upper = Upper(name);
    return std::none_of(std::begin(kReferenceKeywords), std::end(kReferenceKeywords),
                        [&](std::string_view word) { return upper.find(word) != std::string::npos; });
  }

  // The name a remark gives: its words in upper case joined by underscores, at most four.
  static std::string RemarkName(std::string_view text) {
    const std::size_t begin = SkipBlanks(text, 0);
    if (UpperWordAt(text, begin).rfind("REM", 0) != 0) return "";
    std::string name;
    std::size_t words = 0;
    for (std::size_t pos = begin + 3; pos < text.size() && words < 4;) {
      if (!IsLetter(text[pos]) && !IsDigit(text[pos])) {
        ++pos;
        continue;
      }
      std::size_t end = pos;
      while (end < text.size() && (IsLetter(text[end]) || IsDigit(text[end]))) ++end;
      if (!name.empty()) name.push_back('_');
      name.append(Upper(text.substr(pos, end - pos)));
      ++words;
      pos = end;
    }
    return name;
  }

  // Under --all-targets velprep replaces a defined label standing alone behind THEN,
  // RESTORE and the rest: a word of the program that a label's name would equal (RESTORE
  // L0 with a variable L0) would turn into a number. The words of every statement, quoted
  // text passed over, in upper case.
  void CollectProgramWords() {
    if (!settings_.allTargets) return;
    for (const Line& line : lines_) {
      const std::string_view t = line.text;
      for (std::size_t pos = 0; pos < t.size();) {
        if (t[pos] == '"') {
          pos = SkipString(t, pos);
        } else if (IsLabelChar(t[pos]) && (pos == 0 || !IsLabelChar(t[pos - 1])) && !IsDigit(t[pos])) {
          std::size_t end = pos;
          while (end < t.size() && IsLabelChar(t[end])) ++end;
          programWords_.insert(Upper(t.substr(pos, end - pos)));
          pos = end;
        } else {
          ++pos;
        }
      }
    }
  }

  bool WordOfTheProgram(const std::string& name) const { return programWords_.count(Upper(name)) != 0; }

  void NameTargets() {
    CollectProgramWords();
    std::unordered_set<std::string>& taken = taken_;
    for (const std::int64_t target : targets_) taken.insert(Upper(settings_.labelPrefix + std::to_string(target)));
    for (const Line& line : lines_) {
      if (targets_.count(line.number) == 0) continue;
      std::string name = settings_.labelPrefix + std::to_string(line.number);
      if (WordOfTheProgram(name)) {
        taken.erase(Upper(name));
        while (WordOfTheProgram(name) || taken.count(Upper(name)) != 0) name.append("_");
        taken.insert(Upper(name));
      }
      if (settings_.remarkNames) {
        const std::string base = RemarkName(line.text);
        if (Readable(base)) {
          std::string candidate = base;
          for (int n = 2; taken.count(Upper(candidate)) != 0 || !Readable(candidate) || WordOfTheProgram(candidate);
               ++n) {
            candidate = base + "_" + std::to_string(n);
          }
          taken.erase(Upper(name));
          taken.insert(Upper(candidate));
          name = candidate;
        }
      }
      labelOf_[line.number] = name;
    }
    result_.labels = labelOf_.size();
  }

  // Which references of `line` are written without the marker under --all-targets: those
  // where velprep's own scan of the labelled statement finds a target standing alone
  // (GO SUB 100 REM keeps its marker, as velprep leaves a label followed by a word there).
  std::vector<bool> BareUnderAllTargets(const Line& line) const {
    std::vector<bool> bare(line.references.size(), false);
    if (!settings_.allTargets) return bare;
    const std::string_view t = line.text;
    std::string text;
    std::vector<std::size_t> labelColumns;
    std::size_t copied = 0;
    for (const Reference& r : line.references) {
      text.append(t, copied, r.begin - copied);
      labelColumns.push_back(text.size());
      text.append(labelOf_.at(r.target));
      copied = r.end;
    }
    text.append(t, copied, std::string_view::npos);
    std::set<std::size_t> found;
    for (const LineNumberPlace& place : FindLineNumberPlaces(text)) found.insert(place.labelColumn);
    for (std::size_t n = 0; n < line.references.size(); ++n) {
      const Reference& r = line.references[n];
      bare[n] = r.marker && (r.separated || r.list) && found.count(labelColumns[n]) != 0;
    }
    return bare;
  }

  void WriteLabelled() {
    std::string& out = result_.labelled;
    std::string& expected = result_.expectedOutput;
    out.reserve(numbered_.size() + numbered_.size() / 4);
    expected.reserve(numbered_.size() + 2 * lines_.size());
    for (std::size_t k = 0; k < lines_.size(); ++k) {
      const Line& line = lines_[k];
      const std::string_view t = line.text;
      std::string text;
      std::string written;  // the statement as velprep is to write it
      const std::vector<bool> bareUnderAllTargets = BareUnderAllTargets(line);
      std::size_t copied = 0;
      for (std::size_t n = 0; n < line.references.size(); ++n) {
        const Reference& r = line.references[n];
        const std::string& label = labelOf_.at(r.target);
        const std::string number = std::to_string(newNumber_.at(r.target));
        const bool bare = !r.marker || bareUnderAllTargets[n];
        if (bare) {
          text.append(t, copied, r.begin - copied).append(label);
          written.append(t, copied, r.begin - copied).append(number);
        } else if (r.separated) {
          // The marker goes in front of the white space before the number; velprep deletes
          // it and passes over that one character.
          text.append(t, copied, r.begin - 1 - copied).append(kMarkerKeyword).append(1, t[r.begin - 1]).append(label);
          written.append(t, copied, r.begin - copied).append(number);
        } else {
          text.append(t, copied, r.begin - copied).append("XX ").append(label);
          written.append(t, copied, r.begin - copied).append(" ").append(number);
        }
        copied = r.end;
      }
      text.append(t, copied, std::string_view::npos);
      written.append(t, copied, std::string_view::npos);

      if (k > 0) out.push_back('\n');
      const auto label = labelOf_.find(line.number);
      if (label != labelOf_.end()) {
        out.append(label->second).push_back(':');
      } else if (const LabelSpan span = ScanLabel(text, 0);
                 span.begin != span.end ||
                 (k == 0 && std::string_view(text).substr(0, kByteOrderMark.size()) == kByteOrderMark)) {
        // velprep would take the front of this statement for a label (CLS:PRINT, or a
        // number), or pass over a byte order mark that opens the file: a label of its own
        // in front keeps the statement as it is.
        std::string name = settings_.labelPrefix + std::to_string(line.number);
        while (!Readable(name) || taken_.count(Upper(name)) != 0 || WordOfTheProgram(name)) name.append("_");
        taken_.insert(Upper(name));
        out.append(name).push_back(':');
        ++result_.labels;
      }
      out.append(text);
      expected.append(std::to_string(newNumber_.at(line.number))).append(" ").append(written).append("\r\n");
    }
    // No line end behind the last line: under -W velprep would make an empty statement of
    // what follows it.
    std::string original;
    for (const Line& line : lines_) original.append(line.raw).append("\r\n");
    result_.byteForByte = expected == original;
    result_.statements = lines_.size();
    result_.velprepOptions = {"-R", "-W", "-N" + std::to_string(start_), "-I" + std::to_string(step_)};
    if (settings_.allTargets) result_.velprepOptions.push_back("--all-targets");
  }

  void CheckLimits() {
    if (lines_.size() > kMaxOutputLines) {
      Refuse(lines_[kMaxOutputLines].fileLine, 1,
             "the program has " + std::to_string(lines_.size()) + " statements, and velprep writes at most " +
                 kMaxStatementsText + "; split it into programs of " + kMaxStatementsText + " statements or fewer");
    }
    const std::int64_t last = start_ + static_cast<std::int64_t>(lines_.size() - 1) * step_;
    if (last > kMaxNumber) {
      Refuse(lines_.back().fileLine, 1,
             "numbered from " + std::to_string(start_) + " in steps of " + std::to_string(step_) +
                 " the last statement gets " + std::to_string(last) + ", above " + kMaxNumberText +
                 "; renumber the program first");
    }
    std::size_t bytes = 0;
    std::size_t k = 0;
    bool sizeReported = false;
    for (std::size_t pos = 0; pos < result_.expectedOutput.size(); ++k) {
      const std::size_t end = result_.expectedOutput.find("\r\n", pos);
      const std::size_t length = end - pos;
      bytes += length + 2;
      if (length > kMaxCharsPerLine) {
        Refuse(lines_[k].fileLine, 1,
               "velprep would write this statement as " + std::to_string(length) + " characters, over its " +
                   kMaxLineLengthText + "; split it into shorter statements");
      }
      if (bytes > kMaxOutputBytes && !sizeReported) {
        sizeReported = true;
        Refuse(lines_[k].fileLine, 1,
               "from here on velprep's output passes " + kMaxOutputBytesText +
                   " bytes, its limit; shorten the program or split it");
      }
      pos = end + 2;
    }
  }

  // ---- The check: velprep's passes on the labelled text must write what was predicted

  void CheckThroughVelprep() {
    std::uint16_t options = OptAutoNumber;  // -R and -W: neither remarks dropped nor space compacted
    if (settings_.allTargets) options |= OptAllTargets;
    VelBasicDocument document(options, static_cast<std::int16_t>(start_), static_cast<std::int16_t>(step_));
    std::istringstream input(result_.labelled);
    std::ostringstream output;
    Reporter silent;
    RunPasses(document, input, output, silent);
    const std::string written = output.str();
    if (document.errorTotal != 0 || document.consoleOnlyErrors != 0) {
      Refuse(0, 0, "velprep reports errors for the labelled program; it was not written (a fault of velprep-import)");
      return;
    }
    if (written != result_.expectedOutput) {
      std::size_t at = 0;
      while (at < written.size() && at < result_.expectedOutput.size() && written[at] == result_.expectedOutput[at])
        ++at;
      const std::size_t statement = static_cast<std::size_t>(
          std::count(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
      const std::uint64_t fileLine = statement < lines_.size() ? lines_[statement].fileLine : 0;
      Refuse(fileLine, 1,
             "velprep does not give this statement back as it stands in the program; it was not written (a fault "
             "of velprep-import)");
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::string_view numbered_;
  const ImportSettings& settings_;
  std::size_t highNumberRefusal_ = kNone;  // the reason of the first line numbered above 30000
  std::size_t highNumbersAfter_ = 0;       // the lines numbered above 30000 behind it
  ImportResult result_;
  std::vector<Line> lines_;
  std::unordered_map<std::int64_t, std::uint64_t> firstLineOf_;  // line number -> its file line
  std::unordered_set<std::int64_t> targets_;
  std::unordered_map<std::int64_t, std::string> labelOf_;
  std::unordered_set<std::string> taken_;                     // the labels' names in upper case
  std::unordered_set<std::string> programWords_;              // under --all-targets: CollectProgramWords
  std::unordered_map<std::int64_t, std::int64_t> newNumber_;  // as velprep numbers the statements
  std::int64_t start_ = 10;
  std::int64_t step_ = 10;
};

}  // namespace

std::string PrefixProblem(std::string_view prefix) {
  if (prefix.empty()) return "the label prefix is empty";
  if (!IsLetter(prefix[0]) && prefix[0] != '_') return "the label prefix must begin with a letter or an underscore";
  if (!std::all_of(prefix.begin(), prefix.end(), [](char c) { return IsLabelChar(c); })) {
    return "the label prefix may hold letters, digits and underscores only";
  }
  const std::string upper = Upper(prefix);
  for (const std::string_view word : kReferenceKeywords) {
    if (upper.find(word) != std::string::npos) {
      return "the label prefix holds " + std::string(word) + ", which velprep finds inside labels";
    }
  }
  return "";
}

ImportResult ImportProgram(std::string_view numbered, const ImportSettings& settings) {
  return Importer(numbered, settings).Run();
}

}  // namespace velprep::import
