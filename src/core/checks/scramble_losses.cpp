// Finds what the target loses of a scrambled file, statement by statement.
#include "checks/scramble_losses.h"

#include <string_view>

#include "model/document.h"
#include "scramble/scrambler.h"

namespace velprep {

std::vector<ScrambleLoss> FindScrambleLosses(const VelBasicDocument& document, std::uint64_t fileSize) {
  // Only a file of 1024 or 1025 bytes ends at an end marker; a longer one is read whole.
  const bool endsAtMarker = fileSize <= kScrambledFileSize + 1;
  bool markerSeen = false;
  std::vector<ScrambleLoss> losses;
  for (const std::unique_ptr<VelBasicLine>& line : document.lines) {
    const std::string_view text = line->text().view();
    const std::size_t cut = text.find('\xFF');
    // Bytes behind a byte 255 are not written, so a byte 3 there does no harm.
    const std::string_view written = text.substr(0, cut);
    if (endsAtMarker && !markerSeen && written.find('\x03') != std::string_view::npos) {
      markerSeen = true;
      losses.push_back({line->inputLineNumber,
                        "a byte 3 in this statement is taken for the end marker of the scrambled file: "
                        "the target loses the program from there on",
                        line->file});
    }
    if (cut != std::string_view::npos) {
      losses.push_back({line->inputLineNumber,
                        "a byte 255 in this statement ends its scrambled text: the rest of the line, "
                        "its line end included, is not in the scrambled file",
                        line->file});
    }
  }
  return losses;
}

}  // namespace velprep
