// Construction and destruction of the document.
#include "document.h"

namespace velprep {

VelBasicDocument::VelBasicDocument(std::uint16_t options, std::int16_t startNumber, std::int16_t step)
    : options(options), nextNumber(startNumber), increment(step) {}

VelBasicDocument::~VelBasicDocument() {
  // The label table goes first, so that no entry ever points at a freed line.
  labels.Flush();
  lines.clear();
}

}  // namespace velprep
