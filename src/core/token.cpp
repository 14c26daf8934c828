// Token and label scanning over a text.
#include "token.h"

#include "char_class.h"

namespace velprep {

// Cuts tokens and labels out of a text by position. The scanners answer a span and whether they
// ran into the end of the text; the stream operators turn that into a stored string, a new reading
// position and an end mark. White space between double quotes belongs to the token, so an unclosed
// quote carries it to the end of the text.
TokenSpan ScanToken(std::string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  while (pos < size && IsWhiteSpace(text[pos])) ++pos;
  const std::size_t begin = pos;
  bool inQuotes = false;
  while (pos < size) {
    const char c = text[pos];
    if (!inQuotes && IsWhiteSpace(c)) return {begin, pos, false};
    if (c == '"') inQuotes = !inQuotes;
    ++pos;
  }
  return {begin, pos, true};
}

std::size_t LabelRunEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsLabelChar(text[pos])) ++pos;
  return pos;
}

// A label starting with a digit runs to the next white space; any other needs a colon right behind
// its label characters, which stays outside the span: `Loop: X` gives 0 to 4.
LabelSpan ScanLabel(std::string_view text, std::size_t pos) {
  const std::size_t size = text.size();
  // Only blanks may stand in front of a label; a tab there means the line has none.
  while (pos < size && text[pos] == ' ') ++pos;
  const std::size_t begin = pos;
  if (pos < size && IsDigit(text[pos])) {
    while (pos < size && !IsWhiteSpace(text[pos])) ++pos;
    return {begin, pos, pos == size};
  }
  pos = LabelRunEnd(text, pos);
  if (pos == size) return {begin, begin, true};
  if (text[pos] != ':') return {begin, begin, false};
  return {begin, pos, false};
}

TextReader& operator>>(TextReader& in, VelBasicToken& token) {
  const TokenSpan span = ScanToken(in.text(), in.Tell());
  token.str().assign(in.text().substr(span.begin, span.end - span.begin));
  in.Seek(span.end);
  if (span.reachedEnd) in.MarkEnd();
  return in;
}

TextReader& operator>>(TextReader& in, VelBasicLabel& label) {
  const LabelSpan span = ScanLabel(in.text(), in.Tell());
  label.str().assign(in.text().substr(span.begin, span.end - span.begin));
  // Without a label only the blanks are passed, so the word there can still be read.
  in.Seek(span.begin == span.end ? span.begin : span.end);
  if (span.reachedEnd) in.MarkEnd();
  return in;
}

}  // namespace velprep
