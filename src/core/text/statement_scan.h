// The small steps of reading a BASIC statement by hand, shared by the scanners of the
// places that take a line number (--all-targets), of the warnings and of velprep-import:
// blanks, runs of letters and digits, quoted strings, statement and list ends, and what
// ends a target. Quoted text runs to its closing double quote or the end of the text.
#pragma once

#include <cstddef>
#include <string_view>

#include "text/char_class.h"
#include "text/vel_string.h"

namespace velprep {

// A blank between words: a space or a tab.
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr std::size_t SkipBlanks(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsBlank(text[pos])) ++pos;
  return pos;
}

constexpr std::size_t LetterRunEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsLetter(text[pos])) ++pos;
  return pos;
}

constexpr std::size_t DigitRunEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && IsDigit(text[pos])) ++pos;
  return pos;
}

// The word at `pos` (a run of letters), empty when none begins there.
constexpr std::string_view WordAt(std::string_view text, std::size_t pos) {
  return text.substr(pos, LetterRunEnd(text, pos) - pos);
}

// Behind the closing double quote of the string that opens at `pos`, or the end.
constexpr std::size_t SkipString(std::string_view text, std::size_t pos) {
  const std::size_t close = text.find('"', pos + 1);
  return close == std::string_view::npos ? text.size() : close + 1;
}

// The next colon outside quotes from `pos` (where the statement ends), or the end.
constexpr std::size_t StatementEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != ':') pos = text[pos] == '"' ? SkipString(text, pos) : pos + 1;
  return pos;
}

// The end of the list entry at `pos`: the next comma or colon outside quotes, or the end.
constexpr std::size_t EntryEnd(std::string_view text, std::size_t pos) {
  while (pos < text.size() && text[pos] != ',' && text[pos] != ':') {
    pos = text[pos] == '"' ? SkipString(text, pos) : pos + 1;
  }
  return pos;
}

// True when what stands at `pos`, after blanks, ends a line-number target: the end, a
// colon, a comma or the word ELSE.
inline bool EndsTarget(std::string_view text, std::size_t pos) {
  pos = SkipBlanks(text, pos);
  if (pos == text.size() || text[pos] == ':' || text[pos] == ',') return true;
  return TextEquals(WordAt(text, pos), "ELSE");
}

}  // namespace velprep
