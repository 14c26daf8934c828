// DOS text input: carriage returns dropped wherever they stand, a control-Z ends the
// input, lines end at a line feed, a byte order mark in front is passed over; the same
// lines whatever the block size.
#include "text/dos_text_input.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <string_view>

namespace velprep {
namespace {

using namespace std::string_literals;

// Reads lines until the input is at its end and shows each in brackets.
std::string Got(const std::string& input, std::size_t blockSize) {
  std::istringstream stream(input);
  DosTextInput source(stream, blockSize);
  std::string out;
  std::string line = "stale";
  for (int reads = 0; !source.AtEnd(); ++reads) {
    if (reads > 100000) return out + "!";
    source.ReadLine(line);
    out.append("[").append(line).append("]");
  }
  return out;
}

struct Case {
  std::string input;
  std::string want;
};

// clang-format off
const Case kCases[] = {
    // Line feeds end lines; a final line feed is followed by one more, empty read.
    {"A\nB\n", "[A][B][]"},
    {"A\nB", "[A][B]"},
    {"", "[]"},
    {"\n", "[][]"},
    {"\n\nX", "[][][X]"},
    {"LONGER LINE\nX", "[LONGER LINE][X]"},
    // Carriage returns are dropped wherever they stand; a lone one ends no line.
    {"A\r\nB\r\n", "[A][B][]"},
    {"A\rB\n", "[AB][]"},
    {"\r\r\n\r", "[][]"},
    {"AB\r\r\r\rCD", "[ABCD]"},
    // A control-Z ends the input, also in mid-line and as the first byte.
    {"AB\x1a" "CD\nEF", "[AB]"},
    {"\x1a" "A\nB", "[]"},
    {"\x1a", "[]"},
    {"A\n\x1a" "B\n", "[A][]"},
    {"A\nBCDEF\x1a", "[A][BCDEF]"},
    {"A\r\x1a\r\nB", "[A]"},
    // Other bytes pass unchanged, a zero byte and bytes 128 to 255 among them.
    {"A\0B\n"s, "[A\0B][]"s},
    {"\t \xFF\x80\n", "[\t \xFF\x80][]"},
    // A UTF-8 byte order mark as the first three bytes is passed over; anywhere else, or
    // cut short, it is text.
    {"\xEF\xBB\xBF" "A\r\nB\n", "[A][B][]"},
    {"\xEF\xBB\xBF", "[]"},
    {"\xEF\xBB\xBF\xEF\xBB\xBF" "A", "[\xEF\xBB\xBF" "A]"},
    {"A\n\xEF\xBB\xBF" "B", "[A][\xEF\xBB\xBF" "B]"},
    {"\xEF\xBB" "A\n", "[\xEF\xBB" "A][]"},
    {"\r\xEF\xBB\xBF" "A", "[\xEF\xBB\xBF" "A]"},
};
// clang-format on

TEST(DosTextInput, LinesForEveryBlockSize) {
  // Tiny blocks put every line end, carriage return and control-Z on a block boundary.
  for (std::size_t blockSize : {1, 2, 3, 5, 4096}) {
    for (const Case& c : kCases) {
      EXPECT_EQ(c.want, Got(c.input, blockSize)) << "input: " << c.input << " block size: " << blockSize;
    }
  }
}

TEST(DosTextInput, LinesLongerThanABlock) {
  std::string first(10000, 'x');
  std::string second = "Y";
  second.append(777, '\t');
  std::string input = first;
  input.append("\r\n").append(second).append("\r");
  std::string want = "[";
  want.append(first).append("][").append(second).append("]");
  for (std::size_t blockSize : {1, 7, 64, 10000, 10001, 10002}) {
    EXPECT_EQ(want, Got(input, blockSize)) << "block size: " << blockSize;
  }
}

// Lines of several megabytes grow in blocks of their own, and give back the room behind
// their end: every byte stays in its place across each growth, with carriage returns
// dropped on either side of a block's end, and the lines read after one, into the same
// string, are whole, a longer one too, which is written over the room given back.
TEST(DosTextInput, LinesOfManyMegabytes) {
  std::string input;
  std::string want;
  for (const std::size_t megabytes : {9, 3, 13}) {
    want.append("[");
    for (std::size_t i = 0; i < (megabytes << 20) / 7; ++i) {
      const char c = static_cast<char>('a' + (i + megabytes) % 26);
      input.append(6, c).append(i % 1000 == 0 ? "\r" : "-");
      want.append(6, c).append(i % 1000 == 0 ? "" : "-");
    }
    input.append("\r\nshort\n");
    want.append("][short]");
  }
  want.append("[]");
  for (std::size_t blockSize : {std::size_t{1} << 18, std::size_t{65537}}) {
    EXPECT_TRUE(want == Got(input, blockSize)) << "block size: " << blockSize;
  }
}

// Lines of every length up to past 64 bytes, with a carriage return nowhere, first, in
// the middle, last or doubled, one after the other: the bytes are looked at many at a
// time, and each line end and carriage return falls at every place of such a group.
TEST(DosTextInput, LinesOfEveryLengthWithCarriageReturnsAnywhere) {
  std::string input;
  std::string want;
  for (std::size_t length = 0; length <= 70; ++length) {
    const std::string text(length, static_cast<char>('a' + length % 26));
    for (int where = 0; where < 5; ++where) {
      // Where the carriage returns go, and how many.
      const std::size_t at[] = {0, 0, length / 2, length, length / 3};
      const std::string returns = where == 0 ? "" : where == 4 ? "\r\r" : "\r";
      input.append(text, 0, at[where]).append(returns).append(text, at[where]).append("\n");
      want.append("[").append(text).append("]");
    }
  }
  want.append("[]");
  for (std::size_t blockSize : {17, 64, 100, 1 << 18}) EXPECT_EQ(want, Got(input, blockSize)) << blockSize;
  // Bytes held in memory are read in place, up to their very end.
  DosTextInput held(input);
  std::string got;
  std::string line;
  while (!held.AtEnd()) {
    held.ReadLine(line);
    got.append("[").append(line).append("]");
  }
  EXPECT_EQ(want, got);
}

TEST(DosTextInput, ControlZInALaterBlock) {
  std::string input(5000, 'a');
  input.append("\nB\x1a").append(3000, 'c').append("\nD");
  std::string want = "[";
  want.append(5000, 'a').append("][B]");
  for (std::size_t blockSize : {3, 4096, 5002, 5003}) {
    EXPECT_EQ(want, Got(input, blockSize)) << "block size: " << blockSize;
  }
}

}  // namespace
}  // namespace velprep
