// Compacts statement text: rejoins its tokens with single blanks and leaves quoted
// strings as they are.
#include "line.h"
#include "token.h"

namespace velprep {

std::string CompactText(std::string_view text) {
  std::string result;
  result.reserve(text.size());
  std::size_t pos = 0;
  for (;;) {
    const TokenSpan token = ScanToken(text, pos);
    result.append(text.substr(token.begin, token.end - token.begin));
    result.push_back(' ');
    if (token.reachedEnd) break;
    pos = token.end;
  }
  // Only blanks go: a tab at the end stands inside an unmatched quote and stays.
  const std::size_t keep = result.find_last_not_of(' ');
  result.erase(keep == std::string::npos ? 0 : keep + 1);
  return result;
}

void VelBasicCompressedLine::CompressLine() {
  VelBasicString::SetCaseSensitive(false);
  str() = CompactText(str());
}

}  // namespace velprep
