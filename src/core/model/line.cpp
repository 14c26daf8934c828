// Construction of statement lines.
#include "model/line.h"

#include <utility>

namespace velprep {

// Both constructors move the text into the line and leave `file` 0 and `lineCount` 1.
VelBasicLine::VelBasicLine(std::int16_t number, VelBasicString text, std::uint64_t inputLineNumber)
    : number(number), inputLineNumber(inputLineNumber), text_(std::move(text)) {}

VelBasicCompressedLine::VelBasicCompressedLine(std::int16_t number, VelBasicString text, std::uint64_t inputLineNumber)
    : VelBasicLine(number, std::move(text), inputLineNumber) {
  // CompressLine takes no argument, so the base must already hold the text.
  CompressLine();
}

}  // namespace velprep
