// What the target loses of a scrambled file: the scrambled text of a statement ends at a
// byte 255, and in a file short enough to carry an end marker (1024 or 1025 bytes) the
// target's reader stops at the first byte 3, which it takes for that marker.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velprep {

class VelBasicDocument;

struct ScrambleLoss {
  std::uint64_t inputLine;  // the input line of the statement that holds the byte
  std::string text;         // what is lost, for people
  std::uint32_t file = 0;   // the source that statement stands in (0: the input)
};

// The losses of a document after its write pass, in the order of its statements.
// `fileSize` is the size of the scrambled file that was written.
std::vector<ScrambleLoss> FindScrambleLosses(const VelBasicDocument& document, std::uint64_t fileSize);

}  // namespace velprep
