// Replaces the label after each GOTO, GOSUB and XX marker by the number of the line that
// the label names. The keyword is found anywhere, in any letter case, inside names and
// quoted text too. The marker itself is deleted, and the character that directly
// followed it is passed over before the label is read.
//
// The text is rebuilt as it is scanned, so a line is handled in time linear in its
// length however many references it holds.
#include "char_class.h"
#include "document.h"

namespace velprep {

void VelBasicDocument::SearchAndReplace(const VelBasicString& keyword, VelBasicLine& line) {
  const std::string_view text = line.view();
  const std::string_view word = keyword.view();
  if (word.empty()) return;
  const bool marker = TextEquals(word, "XX");
  std::size_t found = TextFind(text, word, 0);
  if (found == std::string_view::npos) return;

  std::string result;
  result.reserve(text.size());
  std::size_t settled = 0;  // text[0, settled) is in `result` as it stands
  // The run of label characters read last: a label read inside it ends where it ends.
  std::size_t runBegin = 0;
  std::size_t runEnd = 0;

  for (;;) {
    result.append(text.substr(settled, found - settled));
    std::size_t reading;
    if (marker) {
      const std::size_t after = found + word.size();
      if (after >= text.size()) {  // a marker that ends the text has no label
        settled = after;
        line.SetError(VelBasicLine::NoLabel);
        break;
      }
      result.push_back(text[after]);
      reading = after + 1;
    } else {
      result.append(text.substr(found, word.size()));
      reading = found + word.size();
    }

    std::size_t labelBegin = reading;
    while (labelBegin < text.size() && IsWhiteSpace(text[labelBegin])) ++labelBegin;
    if (labelBegin >= text.size()) {
      settled = reading;
      line.SetError(VelBasicLine::NoLabel);
      break;
    }
    if (labelBegin < runBegin || labelBegin >= runEnd) {
      runBegin = labelBegin;
      runEnd = LabelRunEnd(text, labelBegin);
    }
    const std::size_t labelEnd = runEnd;
    const std::size_t length = labelEnd - labelBegin;
    const VelBasicLine* target = nullptr;
    if (length > 0 && labels.HoldsLabelOfLength(length)) target = labels.FindLine(text.substr(labelBegin, length));

    if (target == nullptr) {
      // The label stays in the text, and the next search runs over it.
      line.SetError(VelBasicLine::LabelNotFound);
      settled = reading;
    } else {
      result.append(text.substr(reading, labelBegin - reading));
      result.append(DecimalText(target->number));
      // The next search starts at the reading position; the white space and digits in
      // front of `labelEnd` cannot begin a keyword, so it may as well start there.
      settled = labelEnd;
    }
    found = TextFind(text, word, settled);
    if (found == std::string_view::npos) break;
  }
  if (settled < text.size()) result.append(text.substr(settled));
  line.str() = std::move(result);
}

}  // namespace velprep
