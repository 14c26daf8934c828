// The parts of one source line that an editor tells apart: the label at its front, the
// BASIC keywords, quoted strings, numbers, the remark and the colons that end statements.
// Every part is found with the reader's own rules (ScanLabel for the label, the REM token
// of the read pass for the remark), so that what an editor colours is what velprep reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace velprep {

enum class LinePartKind : std::uint8_t {
  kLabel,    // the label at the front of the line, without its colon
  kKeyword,  // a BASIC keyword (with the $ of a string function); GO TO and GO SUB as one part
  kString,   // from a double quote to the closing one, or to the end of the line
  kNumber,   // digits (and a decimal point) that stand in no longer word
  kRemark,   // from the REM token to the end of the line
  kColon,    // a colon outside quotes and remark: the end of a statement
};

struct LinePart {
  LinePartKind kind;
  std::size_t begin;  // 0-based byte offsets in the line as read (carriage returns dropped)
  std::size_t end;
  // kKeyword: GO TO or GO SUB written in two words. kColon: an IF stands in front of it
  // in the line, so what follows belongs to its THEN or ELSE (splitting the line there
  // would change the program).
  bool flag = false;
  friend bool operator==(const LinePart&, const LinePart&) = default;
};

// The parts of `line`, in order, none overlapping. Words that are no keyword (names of
// variables and labels after GOTO) are no part: which of them are labels only the run
// knows.
std::vector<LinePart> LineParts(std::string_view line);

}  // namespace velprep
