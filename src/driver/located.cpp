// The located lines of a run.
#include "located.h"

#include <algorithm>

namespace velprep {
namespace {

// The terminal's colours (SGR), as compilers use them: the place in bold, the severity
// and the warning's name in its colour, the caret in green.
constexpr std::string_view kBold = "\x1b[1m";
constexpr std::string_view kWarningColour = "\x1b[1;35m";
constexpr std::string_view kErrorColour = "\x1b[1;31m";
constexpr std::string_view kCaretColour = "\x1b[1;32m";
constexpr std::string_view kReset = "\x1b[0m";

// Each coloured piece closes with kReset, so text appended after it is plain again. Answering
// `into` lets the calls be chained.
std::string& Painted(std::string& into, std::string_view text, std::string_view paint, bool colour) {
  if (!colour) return into.append(text);
  return into.append(paint).append(text).append(kReset);
}

// "FILE:LINE:COLUMN" of a finding; the file alone for one of no line.
std::string Place(std::string_view file, std::uint64_t line, std::size_t column) {
  std::string place(file);
  if (line != 0) place.append(":").append(std::to_string(line)).append(":").append(std::to_string(column));
  return place;
}

// "PLACE: SEVERITY: TEXT", with " [-WNAME]" or " [-Werror=NAME]" for a warning.
std::string LocatedLine(std::string place, bool error, std::string_view text, std::string_view warningName,
                        bool colour) {
  std::string located;
  Painted(located, place.append(":"), kBold, colour).append(" ");
  const std::string_view severityColour = error ? kErrorColour : kWarningColour;
  Painted(located, error ? "error:" : "warning:", severityColour, colour).append(" ").append(text);
  // Errors that are no warnings pass an empty name and get no brackets.
  if (!warningName.empty()) {
    located.append(" [");
    Painted(located, std::string(error ? "-Werror=" : "-W").append(warningName), severityColour, colour).append("]");
  }
  return located;
}

// In UTF-8 every byte of a character after its first has the top bits 10. For the bytes C3 A9 of
// one character, C3 masks to C0 and starts it, while A9 masks to 80 and continues it.
bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

}  // namespace

// A loss is placed by its line alone, so the place is built here without a column.
std::string ScrambleLossLine(std::string_view inputPath, const ScrambleLoss& loss, bool colour) {
  return LocatedLine(std::string(inputPath).append(":").append(std::to_string(loss.inputLine)), true, loss.text, "",
                     colour);
}

// Columns count bytes from 1. The caller must not pass column 0, since column - 1 would wrap
// round; a column behind the text puts the caret just after its end.
std::array<std::string, 2> CaretLines(std::string_view line, std::uint64_t lineNumber, std::size_t column,
                                      std::size_t length, bool colour) {
  const std::size_t at = std::min(column - 1, line.size());
  std::size_t begin = 0;
  std::size_t end = line.size();
  constexpr std::string_view kCut = "...";
  if (line.size() > kCaretWindow) {
    // A cut end takes three of the window's places; the place stands about in the middle.
    const std::size_t both = kCaretWindow - 2 * kCut.size();
    // With a window of 80, `both` would be 74, so a place at byte 500 of a long line gives begin
    // 463 and end 537. A place in the first half of the window keeps the line's start and cuts
    // only the end.
    begin = at > both / 2 ? at - both / 2 : 0;
    if (begin == 0) {
      end = kCaretWindow - kCut.size();
    } else if (begin + both + kCut.size() >= line.size()) {
      // Close to the line's end only the front is cut, so the text gets the three places a second
      // mark would have taken.
      begin = line.size() - (kCaretWindow - kCut.size());
    } else {
      end = begin + both;
    }
    // No character is cut in two.
    while (begin > 0 && begin < line.size() && IsContinuationByte(line[begin])) ++begin;
    while (end < line.size() && end > begin && IsContinuationByte(line[end])) --end;
  }
  std::string number = std::to_string(lineNumber);
  // Numbers are set to the right in at least five places: 42 gets three blanks before it. A longer
  // number widens both gutters alike.
  const std::size_t width = std::max<std::size_t>(5, number.size());
  std::string gutter(width - number.size(), ' ');
  std::array<std::string, 2> lines{gutter.append(number).append(" | "), std::string(width, ' ').append(" | ")};
  std::string& text = lines[0];
  std::string& marks = lines[1];
  if (begin > 0) {
    text.append(kCut);
    // Blanks under the cut mark keep the caret line in step with the text.
    marks.append(kCut.size(), ' ');
  }
  text.append(line.substr(begin, end - begin));
  if (end < line.size()) text.append(kCut);
  for (std::size_t i = begin; i < at && i < end; ++i) {
    if (line[i] == '\t') {
      // A tab is repeated as a tab, so that it spans the same width in both lines.
      marks.push_back('\t');
    } else if (!IsContinuationByte(line[i])) {
      // One blank stands for a whole character, however many bytes it has.
      marks.push_back(' ');
    }
  }
  std::string caret = "^";
  // The caret marks the first byte and a tilde each further character, so a length of 3 in plain
  // ASCII gives "^~~" and a length of 0 or 1 the caret alone. The marks stop where the shown text
  // is cut.
  for (std::size_t i = at + 1; i < std::min(at + length, end); ++i) {
    if (!IsContinuationByte(line[i])) caret.push_back('~');
  }
  Painted(marks, caret, kCaretColour, colour);
  return lines;
}

// The answer counts the warnings put out; diagnostics shown as errors are not in it.
std::size_t PutLocatedLines(const WarningCheck& check, const std::array<bool, kWarningKinds>& warningOff,
                            std::string_view inputPath, const std::function<void(const std::string&)>& put,
                            LocatedForm form) {
  std::size_t written = 0;
  check.ForEachLocated([&](const WarningCheck::Located& l) {
    // A place in an included file names that file as it was found.
    const std::string_view path = l.file == 0 ? inputPath : check.SourcePath(l.file);
    if (l.kind) {
      // Returning leaves only this finding: a warning switched off is neither shown nor counted.
      if (warningOff[static_cast<std::size_t>(*l.kind)]) return;
      put(LocatedLine(Place(path, l.inputLine, l.column), form.warningsAreErrors, l.text, WarningName(*l.kind),
                      form.colour));
      ++written;
    } else if (form.diagnostics) {
      put(LocatedLine(Place(path, l.inputLine, l.column), true, l.text, "", form.colour));
    } else {
      return;
    }
    // This also keeps column 0 away from the subtraction in CaretLines.
    if (!form.carets || l.inputLine == 0 || l.column == 0) return;
    const std::string_view line = check.InputLine(l.file, l.inputLine);
    if (line.empty()) return;
    for (const std::string& shown : CaretLines(line, l.inputLine, l.column, l.length, form.colour)) put(shown);
  });
  return written;
}

}  // namespace velprep
