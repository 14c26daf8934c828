// A second reading of velprep's rules, written apart from the tool's code: the texts it
// prints, the byte transform of scrambled files, and the whole plain run worked out from
// the rules alone. The fuzz target and the tests compare the tool with it, so a rule
// changed in the tool must be changed here too (and in tests/model/velprep_model.py).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"

namespace velprep::rules {

// ---- The texts

inline constexpr std::string_view kDiagnosticHeads[5] = {
    "**Error**  Label Not Found!  Input File Line # ",
    "**Error**  No Label!  Input File Line # ",
    "**Error**  Maximum Line #(30000) Reached!  Input File Line # ",
    "**Error**  Maximum Char. Per Line(160) Reached!  Input File Line # ",
    "?*Error**  Maximum Number Of Ouput Lines Reached(600)!  Input File Line # ",
};
inline constexpr int kLabelNotFound = 0, kNoLabel = 1, kMaxLineNumber = 2, kMaxChars = 3, kMaxLines = 4;
inline constexpr std::string_view kDuplicateHead = "**Error**  Duplicate Label Found!  Input File Line # ";
inline constexpr std::string_view kSizeMessage = "**Error** Maximum Output File Size Reached(30000 Bytes)!";
inline constexpr std::string_view kTotalHead = "Total Errors:  ";

// A whole diagnostic line of `type` (an index into kDiagnosticHeads) without its line end.
std::string DiagnosticLine(int type, std::uint64_t inputLine);

// ---- The byte transform

// Undoes the byte transform on the bytes of `file` at `positions`, in that order: each
// byte is XORed with the previous scrambled byte and with the key byte of its place in
// the cycle of 8, then rotated right by its place in the cycle of 7. Written here on its
// own, apart from the tool's scrambler, so that a fault shared by both directions there
// still shows.
std::string UndoTransform(std::string_view file, const std::vector<std::size_t>& positions);

// Undoes a whole scrambled file from its start: the key at bytes 300 to 307 takes no part
// in the chain. Stops behind the first end marker (byte 3), which it keeps.
std::string UndoFile(std::string_view file);

// The scrambling of bytes one by one with the 8 bytes of `key`, from the start of a file.
class Transform {
 public:
  explicit Transform(const std::uint8_t* key);
  std::uint8_t Scramble(std::uint8_t plain);

 private:
  std::uint8_t key_[8];
  std::size_t count_ = 0;
  std::uint8_t chain_;
};

// ---- The plain run as the rules give it
// Worked out from the rules alone: the reader, the label table, the replacement of
// references and the assembly of lines, so that a run whose output keeps every rule the
// fuzz target checks and is still wrong shows as well.

struct Run {
  std::string console;
  std::string output;
  std::uint64_t errorTotal = 0;
  std::uint64_t consoleOnlyErrors = 0;
};

Run PlainRun(const RunSettings& settings, std::string_view input);

// A start or step as the command line keeps it: cut at 32767.
std::int64_t Saturated(std::int64_t value);

}  // namespace velprep::rules
