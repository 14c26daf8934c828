/*
 * Splits one source line into its parts in a single pass from left to right. The label is taken
 * first, then the start of the remark is found, and the scan between the two picks a branch by the
 * character it stands on. Each branch moves the position past what it read, so parts come out in
 * order and never overlap.
 */
#include "checks/line_parts.h"

#include "checks/warnings.h"
#include "model/token.h"
#include "text/char_class.h"
#include "text/statement_scan.h"
#include "text/vel_string.h"

namespace velprep {

std::vector<LinePart> LineParts(std::string_view line) {
  std::vector<LinePart> parts;
  const LabelSpan label = ScanLabel(line, 0);
  std::size_t pos = 0;
  if (label.begin != label.end) {
    parts.push_back({LinePartKind::kLabel, label.begin, label.end});
    // The character behind the label (its colon, or the blank behind a number) is not
    // part of the statement.
    pos = label.end < line.size() ? label.end + 1 : label.end;
  }
  const std::size_t statementBegin = pos;
  // The offset found counts from behind the label, so it is added back: 4 with a statement at 3
  // gives 7.
  const std::size_t remark = RemarkBegin(line.substr(statementBegin));
  const std::size_t end = remark == std::string_view::npos ? line.size() : statementBegin + remark;
  // Never reset, so once an IF is read, each later colon of the line is flagged.
  bool afterIf = false;
  while (pos < end) {
    const char c = line[pos];
    if (c == '"') {
      const std::size_t close = SkipString(line, pos);
      parts.push_back({LinePartKind::kString, pos, close});
      pos = close;
    } else if (c == ':') {
      parts.push_back({LinePartKind::kColon, pos, pos + 1, afterIf});
      ++pos;
    } else if (IsDigit(c) || (c == '.' && pos + 1 < end && IsDigit(line[pos + 1]))) {
      // Digits inside a name such as A1 don't get here, since the word branch takes the whole run.
      std::size_t last = pos;
      while (last < end && (IsDigit(line[last]) || line[last] == '.')) ++last;
      parts.push_back({LinePartKind::kNumber, pos, last});
      pos = last;
    } else if (IsLabelChar(c)) {
      const std::size_t wordEnd = LabelRunEnd(line, pos);
      const std::string_view word = line.substr(pos, wordEnd - pos);
      // No keyword is longer than RANDOMIZE.
      if (word.size() <= 9 && IsBasicKeyword(word)) {
        const bool dollar = wordEnd < end && line[wordEnd] == '$';
        parts.push_back({LinePartKind::kKeyword, pos, wordEnd + (dollar ? 1 : 0)});
        if (TextEquals(word, "IF")) afterIf = true;
        pos = wordEnd + (dollar ? 1 : 0);
      } else if (TextEquals(word, "GO")) {
        // GO TO and GO SUB, which BASIC reads as GOTO and GOSUB.
        const std::size_t second = SkipBlanks(line, wordEnd);
        const std::size_t secondEnd = second < end ? LabelRunEnd(line, second) : second;
        const std::string_view next = line.substr(second, secondEnd - second);
        // For GO TO at 0, wordEnd is 2, second 3 and secondEnd 5, giving one part from 0 to 5.
        // Otherwise only GO is passed, and the next word is scanned by itself.
        const bool twoWords = second > wordEnd && (TextEquals(next, "TO") || TextEquals(next, "SUB"));
        if (twoWords) parts.push_back({LinePartKind::kKeyword, pos, secondEnd, true});
        pos = twoWords ? secondEnd : wordEnd;
      } else {
        pos = wordEnd;
      }
    } else {
      ++pos;
    }
  }
  if (end < line.size()) parts.push_back({LinePartKind::kRemark, end, line.size()});
  return parts;
}

}  // namespace velprep
