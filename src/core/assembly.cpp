// Assembles a statement into its output block: number, blank, text, carriage return
// and line feed, then each diagnostic on a line of its own ended by a line feed.
#include "line.h"
#include "text_stream.h"

namespace velprep {

void VelBasicLine::AssembledLine() {
  TextWriter block;
  block.WriteNumber(number);
  block.Write(' ');
  // The line length counts the number (its sign included), the blank and the text.
  const std::size_t length = block.size() + size();
  block.Write(view());
  clear();
  if (length > kMaxCharsPerLine) SetError(MaxCharsPerLine);  // the long line is kept whole
  block.Write("\r\n");
  for (const std::string& error : errors) {
    block.Write(error);
    block.Write('\n');
  }
  str() = block.Take();
}

}  // namespace velprep
