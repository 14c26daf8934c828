// Scrambled output: the byte transform, the key's place after the first 300 bytes, the
// end marker and fill that close a short file, the 0xFF rule, and the round trip through
// the reader's undoing of the transform.
#include "scramble/scrambler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "model/document.h"
#include "rules.h"
#include "scramble/random.h"
#include "support/test_support.h"

namespace velprep {
namespace {

using testing::ConsoleRecorder;
using Key = std::array<std::uint8_t, 8>;

constexpr std::uint64_t kClock = 0x0005ABCD;  // the generator is seeded with 0xABCD
constexpr std::uint32_t kSeed = 0xABCD;

// The byte transform as the file format defines it, from the second reading of the rules.
class TransformModel {
 public:
  explicit TransformModel(const Key& key) : transform_(key.data()) {}
  std::uint8_t Next(std::uint8_t plain) { return transform_.Scramble(plain); }

 private:
  rules::Transform transform_;
};

// Random bytes as the file format draws them: (r * 255) / 32768 of the generator's value.
class ByteDraws {
 public:
  explicit ByteDraws(std::uint32_t seed) { generator_.Seed(seed); }
  std::uint8_t Next() { return static_cast<std::uint8_t>((std::uint32_t{generator_.Next()} * 255u) / 32768u); }
  std::string Take(std::size_t n) {
    std::string bytes;
    for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(Next()));
    return bytes;
  }

 private:
  RandomGenerator generator_;
};

Key KeyForSeed(std::uint32_t seed) {
  ByteDraws draws(seed);
  Key key;
  for (std::uint8_t& b : key) b = draws.Next();
  return key;
}

std::string KeyBytes(const Key& key) { return std::string(key.begin(), key.end()); }

// The whole scrambled file for the plain bytes fed, laid out from the table of the file
// format: the key behind the first 300 bytes; below 1016 text bytes an end marker, and
// fill up to 1024 bytes when the key came at the close, 1025 when it came with the text.
std::string ExpectedFile(const std::string& fed, std::uint32_t seed) {
  const Key key = KeyForSeed(seed);
  TransformModel model(key);
  std::string text;
  for (const char c : fed) text.push_back(static_cast<char>(model.Next(static_cast<std::uint8_t>(c))));
  const std::size_t t = fed.size();
  if (t >= 1016) return text.substr(0, 300) + KeyBytes(key) + text.substr(300);
  const char marker = static_cast<char>(model.Next(3));
  if (t <= 300) {
    // The generator is seeded afresh for the first fill; the last fill goes on from it.
    ByteDraws fill(seed);
    std::string file = text;
    if (t < 300) file.push_back(marker);
    file.append(fill.Take(299 - std::min<std::size_t>(t, 299)));
    file.append(KeyBytes(key));
    if (t == 300) file.push_back(marker);
    file.append(fill.Take(t == 300 ? 715 : 716));
    return file;
  }
  ByteDraws fill(seed);
  fill.Take(8);  // the key's draws; the fill goes on behind them
  std::string file = text.substr(0, 300) + KeyBytes(key) + text.substr(300);
  file.push_back(marker);
  file.append(fill.Take(1016 - t));
  return file;
}

class ScramblerTest : public ::testing::Test {
 protected:
  // A document whose assembled lines add up to exactly `t` bytes, each line "1 ", a text
  // without keywords, CR LF, short enough to carry no diagnostic. Answers the bytes fed.
  static std::string FillWithTextBytes(VelBasicDocument& document, std::size_t t) {
    static const std::string kChars = "ABCDEFGHIJKLMNOPQRSTUVWYZ0123456789=+-*/(),;";
    std::string fed;
    std::size_t k = 0;
    while (t > 0) {
      const std::size_t take = t <= 150 ? t : 100;  // never leaves fewer than 4 behind
      std::string text;
      for (std::size_t i = 0; i + 4 < take; ++i) text.push_back(kChars[k++ % kChars.size()]);
      document.lines.push_back(std::make_unique<VelBasicLine>(1, text, document.lines.size() + 1));
      fed.append("1 ").append(text).append("\r\n");
      t -= take;
    }
    return fed;
  }

  static std::unique_ptr<VelBasicDocument> ScrambledDocument(std::uint64_t clock = kClock) {
    auto document = std::make_unique<VelBasicDocument>(kDefaultOptions | OptScramble, 100, 10);
    document->clock = [clock] { return clock; };
    return document;
  }

  static std::string Write(VelBasicDocument& document) {
    std::ostringstream out;
    Reporter silent;
    document.WriteOutput(out, silent);
    return out.str();
  }
};

struct LayoutCase {
  std::size_t textBytes;
  std::size_t wantSize;
  std::ptrdiff_t wantMarkerAt;  // -1: no end marker
};

// clang-format off
const LayoutCase kLayouts[] = {
    // The key comes at the close: text, marker, fill up to 300, key, fill to 1024.
    {0, 1024, 0},
    {4, 1024, 4},
    {299, 1024, 299},
    // Exactly 300: the marker would stand where the key goes, so it follows the key.
    {300, 1024, 308},
    // The key comes with the text, in front of its 301st byte: the file ends at 1025.
    {301, 1025, 309},
    {302, 1025, 310},
    {1015, 1025, 1023},
    // 1016 text bytes and more: no end marker and no fill.
    {1016, 1024, -1},
    {1017, 1025, -1},
    {2000, 2008, -1},
};
// clang-format on

TEST_F(ScramblerTest, FileLayouts) {
  for (const LayoutCase& c : kLayouts) {
    auto document = ScrambledDocument();
    const std::string fed = FillWithTextBytes(*document, c.textBytes);
    ASSERT_EQ(c.textBytes, fed.size());
    const std::string file = Write(*document);
    const Key key = KeyForSeed(kSeed);

    ASSERT_EQ(c.wantSize, file.size()) << "text bytes: " << c.textBytes;
    EXPECT_EQ(KeyBytes(key), file.substr(300, 8)) << "text bytes: " << c.textBytes;
    EXPECT_EQ(KeyBytes(key), std::string(document->scrambler.key.begin(), document->scrambler.key.end()));
    if (c.wantMarkerAt >= 0) {
      // The marker is byte 3 through the transform, right behind the last text byte.
      TransformModel model(key);
      for (const char ch : fed) model.Next(static_cast<std::uint8_t>(ch));
      EXPECT_EQ(model.Next(3), static_cast<std::uint8_t>(file[static_cast<std::size_t>(c.wantMarkerAt)]))
          << "text bytes: " << c.textBytes;
    }
    EXPECT_EQ(ExpectedFile(fed, kSeed), file) << "text bytes: " << c.textBytes;
  }
}

// The first bytes of a run worked out from the transform's definition, starting from the
// chain byte 0xA5 that the target's reader starts from too.
struct HandCase {
  const char* name;
  Key key;
  std::vector<std::uint8_t> plain;
  std::vector<std::uint8_t> want;
};

// clang-format off
const HandCase kHandCases[] = {
    // "100 ": 0x31 rotl 1 = 0x62, ^0x10 ^0xA5 = 0xD7; 0x30 rotl 2 = 0xC0, ^0x20 ^0xD7 = 0x37;
    // 0x30 rotl 3 = 0x81, ^0x30 ^0x37 = 0x86; 0x20 rotl 4 = 0x02, ^0x40 ^0x86 = 0xC4.
    {"the text 100 and a blank", {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80}, {0x31, 0x30, 0x30, 0x20},
     {0xD7, 0x37, 0x86, 0xC4}},
    // The rotation runs 1 to 7 and starts again at 1: 0x01 becomes 0x02, 0x04, ... 0x80, 0x02.
    {"rotation cycle", {}, {1, 1, 1, 1, 1, 1, 1, 1, 1}, {0xA7, 0xA3, 0xAB, 0xBB, 0x9B, 0xDB, 0x5B, 0x59, 0x5D}},
    // The key byte runs 0 to 7 and starts again at 0.
    {"key cycle", {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80}, {0, 0, 0, 0, 0, 0, 0, 0, 0},
     {0xA4, 0xA6, 0xA2, 0xAA, 0xBA, 0x9A, 0xDA, 0x5A, 0x5B}},
    // The top bit moves to the bottom: 0x80 becomes 0x01, 0x02, ... 0x40, then 0x01 again.
    {"rotation within 8 bits", {}, {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80},
     {0xA4, 0xA6, 0xA2, 0xAA, 0xBA, 0x9A, 0xDA, 0xDB}},
};
// clang-format on

TEST_F(ScramblerTest, FirstBytesByHand) {
  EXPECT_EQ(0xA5, kInitialChainByte);
  for (const HandCase& c : kHandCases) {
    VelBasicDocument document(kDefaultOptions | OptScramble, 100, 10);
    document.scrambler.key = c.key;
    std::vector<std::uint8_t> got;
    for (const std::uint8_t p : c.plain) got.push_back(document.scrambler.Scramble(p));
    EXPECT_EQ(c.want, got) << c.name;
  }
}

// The scrambler state runs on from one call to the next, across lines.
TEST_F(ScramblerTest, StateRunsOnAcrossLines) {
  auto document = ScrambledDocument();
  document->lines.push_back(std::make_unique<VelBasicLine>(1, "A", 1));
  document->lines.push_back(std::make_unique<VelBasicLine>(2, "B", 2));
  const std::string file = Write(*document);
  EXPECT_EQ(ExpectedFile("1 A\r\n2 B\r\n", kSeed), file);
}

TEST_F(ScramblerTest, KeyAndFillNeverHold255) {
  std::array<std::size_t, 256> seen{};
  for (std::uint64_t clock = 0; clock < 200000; clock += 97) {
    auto document = ScrambledDocument(clock);
    const std::string file = Write(*document);  // empty: all but byte 0 is key or fill
    ASSERT_EQ(1024u, file.size());
    for (std::size_t i = 1; i < file.size(); ++i) ++seen[static_cast<unsigned char>(file[i])];
  }
  EXPECT_EQ(0u, seen[255]);
  for (int b = 0; b < 255; ++b) EXPECT_LT(0u, seen[b]) << "byte " << b << " never drawn";
}

// Two clocks with the same low 16 bits give the same key.
TEST_F(ScramblerTest, KeyIsSeededWithTheLow16BitsOfTheClock) {
  auto first = ScrambledDocument(0x0001'2345);
  auto second = ScrambledDocument(0x7777'2345);
  Write(*first);
  Write(*second);
  EXPECT_EQ(first->scrambler.key, second->scrambler.key);
  const Key key = KeyForSeed(0x2345);
  EXPECT_TRUE(std::equal(key.begin(), key.end(), first->scrambler.key.begin()));
}

// A byte 0xFF ends what its line contributes, line end and diagnostics included; the next
// line follows directly, and the bytes left out do not count toward the key's place.
TEST_F(ScramblerTest, LineContributesOnlyTheBytesBeforeA255) {
  struct Line {
    std::int16_t number;
    std::string text;
  };
  struct Case {
    const char* name;
    std::vector<Line> lines;
    std::string wantFed;
    std::string wantConsole;
  };
  const std::string longText(150, 'Q');
  std::string longFed;
  for (int i = 0; i < 3; ++i) longFed.append("3 ").append(longText.substr(0, 95)).append("\r\n");
  std::vector<Line> longLines;
  for (int i = 0; i < 3; ++i) longLines.push_back({3, longText.substr(0, 95)});
  longLines.push_back({4, "AB\xFF" + longText});  // 150 bytes past the 0xFF are left out
  longLines.push_back({5, "END"});
  longFed.append("4 AB").append("5 END\r\n");

  // clang-format off
  const Case cases[] = {
      {"in the middle, at the front, after a label",
       {{1, "AB\xFF" "CD"}, {2, "EF"}, {3, "\xFFGH"}, {4, "GOTO NOWHERE\xFF"}, {5, "END"}},
       "1 AB2 EF\r\n3 4 GOTO NOWHERE5 END\r\n",
       "**Error**  Label Not Found!  Input File Line # 4\nTotal Errors:  1\n"},
      {"left-out bytes do not move the key", longLines, longFed, "Total Errors:  0\n"},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto document = ScrambledDocument();
    for (const Line& l : c.lines) {
      document->lines.push_back(std::make_unique<VelBasicLine>(l.number, l.text, document->lines.size() + 1));
    }
    std::ostringstream out;
    ConsoleRecorder capture;
    document->WriteOutput(out, capture);
    const std::string console = capture.Text();
    EXPECT_EQ(ExpectedFile(c.wantFed, kSeed), out.str()) << c.name;
    EXPECT_EQ(c.wantConsole, console) << c.name;
  }
}

// The reader's undoing of a file cut anywhere near the key: a file must hold the key
// whole, and every byte behind the key is decoded, the last one too.
TEST_F(ScramblerTest, UndoingAFileCutNearTheKey) {
  auto document = ScrambledDocument();
  const std::string fed = FillWithTextBytes(*document, 400);
  const std::string file = Write(*document);
  ASSERT_EQ(1025u, file.size());
  const struct {
    std::size_t size;
    bool wantKey;
    std::size_t wantPlain;
  } cases[] = {{0, false, 0},    {299, false, 0},  {300, false, 0}, {307, false, 0},
               {308, true, 300}, {309, true, 301}, {310, true, 302}};
  for (const auto& c : cases) {
    const UnscrambleResult undone = UnscrambleFile(std::string_view(file).substr(0, c.size));
    EXPECT_EQ(c.wantKey, undone.hasKey) << c.size << " bytes";
    EXPECT_EQ(fed.substr(0, c.wantPlain), undone.plain) << c.size << " bytes";
    EXPECT_FALSE(undone.sawEndMarker) << c.size << " bytes";
  }
}

// A byte 3 in the text ends the decoding only where the file can hold an end marker: in
// a file of 1024 or 1025 bytes. A longer file has none, and the byte is text.
TEST_F(ScramblerTest, AByte3EndsDecodingOnlyInShortFiles) {
  const struct {
    std::size_t textBytes;
    std::size_t wantSize;
    bool wantStop;
  } cases[] = {{100, 1024, true},  {400, 1025, true},   {1016, 1024, true},
               {1017, 1025, true}, {1018, 1026, false}, {1500, 1508, false}};
  for (const auto& c : cases) {
    auto document = ScrambledDocument();
    document->lines.push_back(std::make_unique<VelBasicLine>(1,
                                                             "A\x03"
                                                             "B",
                                                             1));  // "1 A", byte 3, "B\r\n"
    const std::string fed =
        "1 A\x03"
        "B\r\n" +
        FillWithTextBytes(*document, c.textBytes - 7);
    const std::string file = Write(*document);
    ASSERT_EQ(c.wantSize, file.size()) << c.textBytes;
    const UnscrambleResult undone = UnscrambleFile(file);
    EXPECT_EQ(c.wantStop ? std::string("1 A") : fed, undone.plain) << c.textBytes;
    EXPECT_EQ(c.wantStop, undone.sawEndMarker) << c.textBytes;
  }
}

// Changing one plain byte changes that scrambled byte and every later one by the same bit
// pattern; the key, and the fill behind the end marker, stay as they were.
TEST_F(ScramblerTest, ChangeOfOnePlainByteRunsOnToTheEnd) {
  auto a = ScrambledDocument();
  auto b = ScrambledDocument();
  FillWithTextBytes(*a, 500);
  FillWithTextBytes(*b, 500);
  a->lines[0]->text().str()[8] = 'A';  // plain byte 10, behind "1 "
  b->lines[0]->text().str()[8] = 'B';
  const std::string fileA = Write(*a);
  const std::string fileB = Write(*b);
  ASSERT_EQ(1025u, fileA.size());
  ASSERT_EQ(1025u, fileB.size());
  // Byte 10 is rotated by 4: 'A' ^ 'B' is 0x03, which becomes 0x30.
  for (std::size_t i = 0; i < fileA.size(); ++i) {
    const bool changed = (i >= 10 && i < 300) || (i >= 308 && i <= 508);  // text, then the marker
    const auto diff = static_cast<std::uint8_t>(fileA[i] ^ fileB[i]);
    EXPECT_EQ(changed ? 0x30 : 0x00, diff) << "byte " << i;
  }
}

// A small generator of BASIC sources for the round trip: labels, references behind GOTO,
// GOSUB and the marker, REM, quoted text, white space runs, long lines, bytes 128 to 255.
class SourceGenerator {
 public:
  explicit SourceGenerator(std::uint64_t seed) : state_(seed * 2654435761u + 1) {}

  std::size_t Below(std::size_t n) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 7;
    state_ ^= state_ << 17;
    return static_cast<std::size_t>(state_ % n);
  }

  std::string Program() {
    std::string source;
    const std::size_t lines = Below(90);
    for (std::size_t i = 0; i < lines; ++i) {
      source.append(Line());
      source.append(Below(4) == 0 ? "\r\n" : "\n");
    }
    if (Below(2)) source.append(Line());  // no line end at the very end
    return source;
  }

 private:
  std::string Label() {
    static const char* const kLabels[] = {"LOOP", "Done", "_x1", "SUB2", "A", "100", "250", "Mid_3", "NOWHERE"};
    return kLabels[Below(std::size(kLabels))];
  }

  std::string Blanks() {
    static const char* const kRuns[] = {" ", " ", "  ", "\t", " \t ", "   "};
    return kRuns[Below(std::size(kRuns))];
  }

  std::string Quoted() {
    std::string q = "\"";
    const std::size_t n = Below(12);
    for (std::size_t i = 0; i < n; ++i) {
      switch (Below(8)) {
        case 0: q.append("GOTO LOOP"); break;
        case 1: q.append("  "); break;
        case 2: q.push_back(static_cast<char>(0x80 + Below(128))); break;  // 0xFF among them
        case 3: q.append("rem"); break;
        default: q.push_back(static_cast<char>('A' + Below(26))); break;
      }
    }
    if (Below(5)) q.push_back('"');  // now and then unclosed
    return q;
  }

  std::string Statement() {
    switch (Below(12)) {
      case 0: return "PRINT" + Blanks() + Quoted();
      case 1: return "GOTO" + Blanks() + Label();
      case 2: return "gosub " + Label() + ":PRINT X";
      case 3: return "ON K GOTO " + Label() + ",XX " + Label() + ",xx" + Label();
      case 4: return "IF A THEN XX " + Label() + Blanks() + "ELSE GOTO " + Label();
      case 5: return "X = X +" + Blanks() + "1" + Blanks() + "REM note";
      case 6: return "PRINT \"" + std::string(150 + Below(40), 'L') + "\"";
      case 7: return "GOTO";
      case 8: return "MAXX=1";
      case 9: return "REM" + Blanks() + Quoted();
      case 10: return std::string(1, static_cast<char>(0xFF)) + "PRINT";
      default: return "PRINT " + Label();
    }
  }

  std::string Line() {
    switch (Below(8)) {
      case 0: return Label() + ":";
      case 1: return Label() + ":" + Blanks() + Statement();
      case 2: return std::to_string(1 + Below(400)) + " " + Statement();
      case 3: return Blanks();
      case 4: return "";
      default: return Blanks() + Statement();
    }
  }

  std::uint64_t state_;
};

// The plain output as the scrambled file carries it: each statement block (its line, then
// its diagnostic lines, which end in a line feed alone) only up to a byte 0xFF.
std::string CutAt255PerBlock(const std::string& plain) {
  std::string fed;
  std::size_t begin = 0;
  while (begin < plain.size()) {
    std::size_t end = plain.find("\r\n", begin);
    if (end == std::string::npos) {
      ADD_FAILURE() << "a statement line without its line end";
      return fed;
    }
    end += 2;
    for (;;) {
      const std::size_t lf = plain.find('\n', end);
      if (lf == std::string::npos || plain[lf - 1] == '\r') break;
      end = lf + 1;
    }
    const std::string block = plain.substr(begin, end - begin);
    fed.append(block.substr(0, block.find('\xFF')));
    begin = end;
  }
  return fed;
}

TEST_F(ScramblerTest, RoundTripOfGeneratedPrograms) {
  struct Settings {
    std::uint16_t options;
    std::int16_t start;
    std::int16_t step;
  };
  // clang-format off
  const Settings kSettings[] = {
      {kDefaultOptions, 100, 10},
      {OptCompactSpace, 100, 10},
      {OptDropRem, 100, 10},
      {kDefaultOptions | OptAutoNumber, 0, 1},
      {0 | OptAutoNumber, 1000, 25},
  };
  // clang-format on
  std::size_t withMarker = 0;
  std::size_t withoutMarker = 0;
  std::size_t withCut = 0;
  for (std::uint64_t seed = 1; seed <= 300; ++seed) {
    SourceGenerator generator(seed);
    const std::string source = generator.Program();
    const Settings& s = kSettings[seed % std::size(kSettings)];
    const testing::InMemoryRun plain = testing::RunInMemory(source, s.options, s.start, s.step, seed);
    const testing::InMemoryRun scrambled =
        testing::RunInMemory(source, s.options | OptScramble, s.start, s.step, seed * 7919);

    const std::string fed = CutAt255PerBlock(plain.output);
    const UnscrambleResult result = UnscrambleFile(scrambled.output);
    ASSERT_TRUE(result.hasKey) << "seed " << seed;
    EXPECT_EQ(fed, result.plain) << "seed " << seed;
    const bool short_file = fed.size() < 1016;
    EXPECT_EQ(short_file, result.sawEndMarker) << "seed " << seed;
    const std::size_t wantSize = fed.size() <= 300 ? 1024 : short_file ? 1025 : fed.size() + 8;
    EXPECT_EQ(wantSize, scrambled.output.size()) << "seed " << seed;
    EXPECT_EQ(plain.errorTotal, scrambled.errorTotal) << "seed " << seed;
    ++(short_file ? withMarker : withoutMarker);
    if (fed.size() < plain.output.size()) ++withCut;
  }
  // The generated programs reach both kinds of file, and lines cut at a byte 0xFF.
  EXPECT_LT(20u, withMarker);
  EXPECT_LT(20u, withoutMarker);
  EXPECT_LT(20u, withCut);
}

}  // namespace
}  // namespace velprep
