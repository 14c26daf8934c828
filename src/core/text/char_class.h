// Byte classes used by all scanning. Bytes 128 to 255 belong to no class, whatever
// the locale, so the tests work on unsigned bytes and never on <cctype>.
#pragma once

#include <array>
#include <cstdint>

namespace velprep {

enum CharClassBit : std::uint8_t {
  kWhiteSpaceBit = 1,  // blank, tab, line feed, vertical tab, form feed, carriage return
  kDigitBit = 2,       // 0 to 9
  kLetterBit = 4,      // A to Z and a to z
  kUnderscoreBit = 8,  // the underscore, which joins letters and digits in labels
};

inline constexpr std::array<std::uint8_t, 256> kCharClasses = [] {
  std::array<std::uint8_t, 256> table{};
  for (int c : {' ', '\t', '\n', '\v', '\f', '\r'}) table[c] = kWhiteSpaceBit;
  for (int c = '0'; c <= '9'; ++c) table[c] = kDigitBit;
  for (int c = 'A'; c <= 'Z'; ++c) table[c] = kLetterBit;
  for (int c = 'a'; c <= 'z'; ++c) table[c] = kLetterBit;
  table['_'] = kUnderscoreBit;
  return table;
}();

constexpr bool IsWhiteSpace(char c) { return kCharClasses[static_cast<unsigned char>(c)] & kWhiteSpaceBit; }
constexpr bool IsDigit(char c) { return kCharClasses[static_cast<unsigned char>(c)] & kDigitBit; }
constexpr bool IsLetter(char c) { return kCharClasses[static_cast<unsigned char>(c)] & kLetterBit; }
constexpr bool IsLabelChar(char c) {
  return kCharClasses[static_cast<unsigned char>(c)] & (kLetterBit | kDigitBit | kUnderscoreBit);
}

// Upper-case form of a byte: only a to z change.
constexpr char ToUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace velprep
