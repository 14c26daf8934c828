// Statement numbering: automatic numbers from the start and step, or the numbers written
// in the source once the first statement carries one. Numbers never wrap: anything above
// 32767 stays at 32767, which the reader's limit test reports.
#include <algorithm>

#include "model/document.h"
#include "text/char_class.h"
#include "text/decimal.h"

namespace velprep {
namespace {

constexpr std::int32_t kLargest = 32767;

std::int16_t Saturated(std::int32_t value) {
  return static_cast<std::int16_t>(std::clamp(value, -kLargest - 1, kLargest));
}

// The value of the digit run at the front of `text`, saturated at 32767.
std::int16_t LeadingNumber(std::string_view text) { return static_cast<std::int16_t>(LeadingDecimal(text, kLargest)); }

}  // namespace

std::int16_t VelBasicDocument::GetAutoNumber() { return TakeNextNumber(numbering.step); }

std::int16_t VelBasicDocument::TakeNextNumber(std::int16_t step) {
  const std::int16_t result = numbering.next;
  numbering.next = Saturated(std::int32_t{numbering.next} + step);
  return result;
}

std::int16_t VelBasicDocument::NumberStatement(const VelBasicLabel& label) {
  if (!label.empty() && IsDigit(label[0])) {
    // A written number is not used once automatic numbering is in force.
    if (numbering.automatic) return GetAutoNumber();
    const std::int16_t written = LeadingNumber(label.view());
    numbering.next = Saturated(std::int32_t{written} + 1);
    numbering.written = true;
    return written;
  }
  if (numbering.written) return -1;  // waits for a number until the end of the input
  numbering.automatic = true;
  return GetAutoNumber();
}

}  // namespace velprep
