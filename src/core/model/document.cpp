// Construction and destruction of the document, and the run of its two passes.
#include "model/document.h"

namespace velprep {

VelBasicDocument::VelBasicDocument(std::uint16_t options, std::int16_t startNumber, std::int16_t step)
    : options(options), numbering{startNumber, step, (options & OptAutoNumber) != 0, false} {}

VelBasicDocument::~VelBasicDocument() {
  // The label table goes first, so that no entry ever points at a freed line.
  labels.Flush();
  lines.clear();
}

bool RunPasses(VelBasicDocument& document, std::istream& input, std::ostream& output, Reporter& reporter) {
  reporter.PassStarted(Pass::kRead);
  document.ReadSource(input, reporter);
  reporter.PassFinished(Pass::kRead);
  if (document.readError) return false;
  reporter.PassStarted(Pass::kWrite);
  document.WriteOutput(output, reporter);
  reporter.PassFinished(Pass::kWrite);
  return true;
}

}  // namespace velprep
