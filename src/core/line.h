// Statement lines: a statement's number, its text and the diagnostics raised on it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vel_string.h"

namespace velprep {

// The limits that protect the target.
inline constexpr std::int16_t kMaxLineNumber = 30000;
inline constexpr std::size_t kMaxCharsPerLine = 160;
inline constexpr std::uint16_t kMaxOutputLines = 600;
inline constexpr std::uint64_t kMaxOutputBytes = 30000;

class VelBasicLineNumber {
 public:
  explicit VelBasicLineNumber(std::int16_t value) : number(value) {}

  // -1: the statement waits for its number until the end of the read pass.
  // 0: a record made without text.
  std::int16_t number;
};

// A statement: its number, its text (the string base) and its diagnostics.
class VelBasicLine : public VelBasicLineNumber, public VelBasicString {
 public:
  enum ErrorTypes {
    LabelNotFound = 0,
    NoLabel = 1,
    MaxLineNumber = 2,
    MaxCharsPerLine = 3,
    MaxOutputLines = 4,
  };

  VelBasicLine(std::int16_t number, std::string_view text, std::uint64_t inputLineNumber);

  VelBasicString& text() { return *this; }
  const VelBasicString& text() const { return *this; }

  // Records a diagnostic of `type` on this line, naming its input line, and echoes it
  // on the console.
  void SetError(ErrorTypes type);

  // Replaces the text by the statement's output block: number, blank, text, carriage
  // return and line feed, then each diagnostic and a line feed. Raises MaxCharsPerLine
  // when the number, the blank and the text pass 160 characters.
  void AssembledLine();

  // 1-based number of the input line the statement came from.
  std::uint64_t inputLineNumber;
  // The diagnostic texts, in the order raised.
  std::vector<std::string> errors;
};

// The text of a diagnostic of `type` raised for input line `inputLineNumber`.
std::string DiagnosticText(VelBasicLine::ErrorTypes type, std::uint64_t inputLineNumber);

// A statement line whose text is compacted as it is made: runs of white space shrink
// to one blank, quoted text excepted.
class VelBasicCompressedLine : public VelBasicLine {
 public:
  VelBasicCompressedLine(std::int16_t number, std::string_view text, std::uint64_t inputLineNumber);

  void CompressLine();
};

// Compacts a statement text: its tokens joined by single blanks, trailing blanks removed.
std::string CompactText(std::string_view text);

}  // namespace velprep
