// Tokens and labels: the pieces that statement text and source lines are cut into.
// A token is a run of characters up to white space, where white space inside double
// quotes belongs to the token. A label is a name directly followed by a colon, or a
// word that starts with a digit, at the front of a source line.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/vel_string.h"

namespace velprep {

class VelBasicToken : public VelBasicString {
 public:
  using VelBasicString::VelBasicString;
};

class VelBasicLabel : public VelBasicToken {
 public:
  using VelBasicToken::VelBasicToken;
};

// Where one token stands in a text: [begin, end). `reachedEnd` tells that the scan ran
// into the end of the text, which is also the case for an empty token.
struct TokenSpan {
  std::size_t begin;
  std::size_t end;
  bool reachedEnd;
};

// Scans one token from `pos`: passes over white space, then takes characters up to the
// next white space outside double quotes. An unclosed quote runs to the end of the text.
TokenSpan ScanToken(std::string_view text, std::size_t pos);

// Answers the end of the run of label characters that starts at `pos`.
std::size_t LabelRunEnd(std::string_view text, std::size_t pos);

// Where a label stands at the front of a source line.
struct LabelSpan {
  std::size_t begin;  // after the blanks passed over
  std::size_t end;    // behind the label's last character; begin == end: no label
  bool reachedEnd;
};

// Scans a label at `pos`: passes over blanks only, then takes a word that starts with a
// digit, or a name of label characters that a colon follows directly (the colon is not
// part of it). Anything else is no label.
LabelSpan ScanLabel(std::string_view text, std::size_t pos);

}  // namespace velprep
