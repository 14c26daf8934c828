// The tests' reader of tokens and labels: see text_reader.h.
#include "support/text_reader.h"

namespace velprep::testing {

TextReader& operator>>(TextReader& in, VelBasicToken& token) {
  const TokenSpan span = ScanToken(in.text(), in.Tell());
  // Both bounds count from the start of the text, so substr and Seek can share them.
  token.str().assign(in.text().substr(span.begin, span.end - span.begin));
  in.Seek(span.end);
  // Seek clears the end-of-data state, so the mark must come after it.
  if (span.reachedEnd) in.MarkEnd();
  return in;
}

TextReader& operator>>(TextReader& in, VelBasicLabel& label) {
  const LabelSpan span = ScanLabel(in.text(), in.Tell());
  // Equal bounds assign an empty string, dropping a label left from an earlier read.
  label.str().assign(in.text().substr(span.begin, span.end - span.begin));
  in.Seek(span.begin == span.end ? span.begin : span.end);
  if (span.reachedEnd) in.MarkEnd();
  return in;
}

}  // namespace velprep::testing
