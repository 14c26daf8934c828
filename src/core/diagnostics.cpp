// The five line diagnostics: their exact texts, stored on the line and echoed on the
// console the moment they are raised.
#include <iostream>

#include "line.h"
#include "text_stream.h"

namespace velprep {

std::string DiagnosticText(VelBasicLine::ErrorTypes type, std::uint64_t inputLineNumber) {
  TextWriter w;
  switch (type) {
    case VelBasicLine::LabelNotFound:
      w.Write("**Error**  Label Not Found!  Input File Line # ");
      break;
    case VelBasicLine::NoLabel:
      w.Write("**Error**  No Label!  Input File Line # ");
      break;
    case VelBasicLine::MaxLineNumber:
      w.Write("**Error**  Maximum Line #(");
      w.WriteNumber(kMaxLineNumber);
      w.Write(") Reached!  Input File Line # ");
      break;
    case VelBasicLine::MaxCharsPerLine:
      w.Write("**Error**  Maximum Char. Per Line(");
      w.WriteNumber(kMaxCharsPerLine);
      w.Write(") Reached!  Input File Line # ");
      break;
    case VelBasicLine::MaxOutputLines:
      // The question mark in front is how the target's users know this message.
      w.Write("?*Error**  Maximum Number Of Ouput Lines Reached(");
      w.WriteNumber(kMaxOutputLines);
      w.Write(")!  Input File Line # ");
      break;
  }
  w.WriteNumber(inputLineNumber);
  return w.Take();
}

void VelBasicLine::SetError(ErrorTypes type) {
  errors.push_back(DiagnosticText(type, inputLineNumber));
  // The console is flushed at the end of each pass: all console text goes through this
  // one stream, so the order of messages is kept without a flush per diagnostic.
  std::cout << errors.back() << '\n';
}

}  // namespace velprep
