// Takes the label off the front of a source line.
#include "model/document.h"
#include "text/char_class.h"

namespace velprep {

std::size_t VelBasicDocument::TakeLabel(VelBasicString& text, VelBasicLabel& label) {
  return TakeLabel(text, label, ScanLabel(text.view(), 0));
}

std::size_t VelBasicDocument::TakeLabel(VelBasicString& text, VelBasicLabel& label, const LabelSpan& span) {
  label.clear();
  if (span.begin == span.end) return span.begin;
  label.str().assign(text.view().substr(span.begin, span.end - span.begin));
  // The blanks in front, the label and one character more go: the colon of a name, or
  // the white space that ended a word starting with a digit.
  text.Remove(0, span.end + 1);
  return span.begin;
}

}  // namespace velprep
