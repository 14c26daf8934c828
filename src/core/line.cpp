// Construction of statement lines.
#include "line.h"

namespace velprep {

VelBasicLine::VelBasicLine(std::int16_t number, std::string_view text, std::uint64_t inputLineNumber)
    : VelBasicLineNumber(number), VelBasicString(text), inputLineNumber(inputLineNumber) {}

VelBasicCompressedLine::VelBasicCompressedLine(std::int16_t number, std::string_view text,
                                               std::uint64_t inputLineNumber)
    : VelBasicLine(number, text, inputLineNumber) {
  // Needs the text already stored by the base constructor, since it compacts that in place; it
  // also turns off the string type's case sensitivity, which label matching follows.
  CompressLine();
}

}  // namespace velprep
