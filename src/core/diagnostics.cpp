// The five line diagnostics: their exact texts, stored on the line and echoed on the
// console the moment they are raised.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstring>
#include <iostream>
#include <iterator>

#include "line.h"
#include "text_stream.h"

namespace velprep {
namespace {

std::string DiagnosticHead(VelBasicLine::ErrorTypes type) {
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
  return w.Take();
}

const std::string& HeadOf(int type) {
  static const std::array<std::string, 5> heads = {
      DiagnosticHead(VelBasicLine::LabelNotFound), DiagnosticHead(VelBasicLine::NoLabel),
      DiagnosticHead(VelBasicLine::MaxLineNumber), DiagnosticHead(VelBasicLine::MaxCharsPerLine),
      DiagnosticHead(VelBasicLine::MaxOutputLines)};
  return heads[static_cast<std::size_t>(type)];
}

// Writes the text of a diagnostic into `buffer` (DiagnosticList::kLongestText bytes, of
// which the last stays free for a line feed) and answers its length.
std::size_t FormatDiagnostic(int type, std::uint64_t inputLineNumber, char* buffer) {
  const std::string& head = HeadOf(type);
  std::memcpy(buffer, head.data(), head.size());
  char* const end = std::to_chars(buffer + head.size(), buffer + DiagnosticList::kLongestText - 1, inputLineNumber).ptr;
  return static_cast<std::size_t>(end - buffer);
}

}  // namespace

std::string DiagnosticText(VelBasicLine::ErrorTypes type, std::uint64_t inputLineNumber) {
  char buffer[DiagnosticList::kLongestText];
  return std::string(buffer, FormatDiagnostic(type, inputLineNumber, buffer));
}

std::size_t DiagnosticList::Add(int type, std::uint64_t inputLineNumber, char* text) {
  if (runs_.empty() || runs_.back().inputLineNumber != inputLineNumber) runs_.push_back({types_.size(), inputLineNumber});
  types_.push_back(static_cast<std::uint8_t>(type));
  return FormatDiagnostic(type, inputLineNumber, text);
}

std::uint64_t DiagnosticList::InputLineOf(std::size_t i) const {
  // The run that holds `i` is the last one that starts at or before it.
  const auto after =
      std::upper_bound(runs_.begin(), runs_.end(), i, [](std::size_t index, const Run& run) { return index < run.first; });
  return std::prev(after)->inputLineNumber;
}

std::string DiagnosticList::operator[](std::size_t i) const {
  char buffer[kLongestText];
  return std::string(buffer, FormatDiagnostic(types_[i], InputLineOf(i), buffer));
}

std::size_t DiagnosticList::TextBytes() const {
  std::size_t total = 0;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    const std::size_t last = r + 1 < runs_.size() ? runs_[r + 1].first : types_.size();
    char digits[24];
    const std::size_t numberSize =
        static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, runs_[r].inputLineNumber).ptr - digits);
    for (std::size_t i = runs_[r].first; i < last; ++i) total += HeadOf(types_[i]).size() + numberSize + 1;
  }
  return total;
}

void DiagnosticList::AppendTo(std::string& out) const {
  char buffer[kLongestText];
  for (std::size_t i = 0; i < size(); ++i) {
    const std::size_t length = FormatDiagnostic(types_[i], InputLineOf(i), buffer);
    buffer[length] = '\n';
    out.append(buffer, length + 1);
  }
}

void DiagnosticList::WriteTo(std::ostream& out) const {
  char buffer[kLongestText];
  for (std::size_t i = 0; i < size(); ++i) {
    const std::size_t length = FormatDiagnostic(types_[i], InputLineOf(i), buffer);
    buffer[length] = '\n';
    out.write(buffer, static_cast<std::streamsize>(length + 1));
  }
}

bool operator==(const DiagnosticList& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

void VelBasicLine::SetError(ErrorTypes type) {
  char text[DiagnosticList::kLongestText];
  const std::size_t size = errors.Add(type, inputLineNumber, text);
  text[size] = '\n';
  // The console is flushed at the end of each pass: all console text goes through this
  // one stream, so the order of messages is kept without a flush per diagnostic. The
  // text goes straight into the stream's buffer: a line may raise a million of them.
  std::cout.rdbuf()->sputn(text, static_cast<std::streamsize>(size + 1));
}

}  // namespace velprep
