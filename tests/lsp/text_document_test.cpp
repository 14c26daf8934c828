// Open documents: edits by range, positions counted in the client's code units, and the
// paths that file URIs name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/file_uri.h"
#include "protocol/text_document.h"

namespace velprep::lsp {
namespace {

// Lines and characters count from 0, and characters are counted in units of `encoding`, UTF-16
// unless a case says otherwise. The ends of `range` may lie past the text, inside a character or
// in reverse order; the document has to settle each of these without failing.
struct EditCase {
  const char* name;
  std::string before;
  Range range;
  std::string with;
  std::string after;
  PositionEncoding encoding = PositionEncoding::kUtf16;
};

TEST(TextDocument, AppliesEditsByRange) {
  // clang-format off
  const std::vector<EditCase> cases = {
      {"insert at the start", "GOTO A\n", {{0, 0}, {0, 0}}, "10 ", "10 GOTO A\n"},
      {"replace in a line", "GOTO LOOP\n", {{0, 5}, {0, 9}}, "DONE", "GOTO DONE\n"},
      {"join two lines", "A\nB\nC", {{0, 1}, {1, 0}}, "", "AB\nC"},
      {"across CR LF line ends", "A\r\nB\r\nC", {{1, 0}, {2, 0}}, "X", "A\r\nXC"},
      {"a lone CR ends a line too", "A\rB", {{1, 0}, {1, 1}}, "Z", "A\rZ"},
      {"past the line's end is its end", "AB\nCD", {{0, 99}, {0, 99}}, "!", "AB!\nCD"},
      {"the end of a CR LF line is before its CR", "AB\r\nCD", {{0, 99}, {0, 99}}, "!", "AB!\r\nCD"},
      {"past the last line is the end", "AB", {{7, 0}, {9, 3}}, "\nC", "AB\nC"},
      {"the ends in either order", "ABCD", {{0, 3}, {0, 1}}, "", "AD"},
      {"after a character outside the BMP (two UTF-16 units)", "\xF0\x9F\x98\x80X", {{0, 2}, {0, 3}}, "Y",
       "\xF0\x9F\x98\x80Y"},
      {"inside a surrogate pair counts as its start", "\xF0\x9F\x98\x80X", {{0, 1}, {0, 1}}, "-", "-\xF0\x9F\x98\x80X"},
      {"a two-byte character is one unit", "\xC3\xA9" "AB", {{0, 1}, {0, 2}}, "", "\xC3\xA9" "B"},
      {"a character led by 0xC2 is one unit", "\xC2\xB0" "AB", {{0, 1}, {0, 2}}, "", "\xC2\xB0" "B"},
      {"a three-byte character is one unit", "\xE2\x82\xAC" "AB", {{0, 1}, {0, 2}}, "", "\xE2\x82\xAC" "B"},
      {"UTF-8: inside a three-byte character is its start", "A\xE2\x82\xAC" "Z", {{0, 3}, {0, 3}}, "-",
       "A-\xE2\x82\xAC" "Z", PositionEncoding::kUtf8},
      {"UTF-8: inside a four-byte character is its start", "A\xF0\x9F\x98\x80Z", {{0, 4}, {0, 4}}, "-",
       "A-\xF0\x9F\x98\x80Z", PositionEncoding::kUtf8},
      {"UTF-8: behind a character is behind it", "A\xE2\x82\xAC" "Z", {{0, 4}, {0, 5}}, "", "A\xE2\x82\xAC",
       PositionEncoding::kUtf8},
      {"a stray byte is one unit", "\xFF" "AB", {{0, 1}, {0, 2}}, "", "\xFF" "B"},
      {"a cut sequence does not swallow what follows", "\xE2" "AB", {{0, 1}, {0, 2}}, "", "\xE2" "B"},
  };
  // clang-format on
  for (const EditCase& c : cases) {
    // A fresh document for each case keeps one edit from shifting the positions of the next.
    TextDocument d(c.before, 1, c.encoding);
    // For "join two lines" the range from {0, 1} to {1, 0} covers byte 1 alone, the line feed, and
    // so "A\nB\nC" becomes "AB\nC". In "AB\r\nCD" character 99 is cut back to byte 2, in front of
    // the CR, so the line end stays whole.
    d.Edit(c.range, c.with);
    EXPECT_EQ(d.text(), c.after) << c.name;
  }
}

TEST(TextDocument, PositionsInEachEncoding) {
  const std::string text = "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80Z\nsecond";  // A, e acute, euro, an emoji, Z
  // The byte offset of Z, 10: the four characters before it take 1, 2, 3 and 4 bytes.
  const std::size_t z = 1 + 2 + 3 + 4;
  struct Case {
    PositionEncoding encoding;
    std::uint64_t zCharacter;
  };
  // Z comes after 4 characters. The emoji alone takes two UTF-16 units, which gives 5; UTF-8
  // counts the 10 bytes and UTF-32 the 4 characters.
  for (const Case c :
       {Case{PositionEncoding::kUtf16, 5}, Case{PositionEncoding::kUtf8, z}, Case{PositionEncoding::kUtf32, 4}}) {
    TextDocument d(text, 1, c.encoding);
    EXPECT_EQ(d.PositionAt(z), (Position{0, c.zCharacter}));
    EXPECT_EQ(d.OffsetAt({0, c.zCharacter}), z);
    // The end of the text is a valid position. "second" is plain ASCII, so it is character 6 in
    // every encoding.
    EXPECT_EQ(d.PositionAt(text.size()), (Position{1, 6}));
    EXPECT_EQ(d.OffsetAt({1, 3}), z + 2 + 3);
  }
}

TEST(TextDocument, ManyPositionsOnOneLongLine) {
  // Positions asked for in order along one line are counted from the last one.
  std::string line;
  // Each round adds 3 bytes but 2 UTF-16 units, so byte offsets and characters drift further apart
  // along the line.
  for (int i = 0; i < 2000; ++i)
    line +=
        "\xC3\xA9"
        "x";
  TextDocument d(line, 1, PositionEncoding::kUtf16);
  for (std::size_t i = 0; i < 2000; i += 7) {
    // The offset points at the x of pair i, just behind its two-byte character. For i = 7 that is
    // byte 23 and character 15.
    EXPECT_EQ(d.PositionAt(i * 3 + 2), (Position{0, i * 2 + 1}));
  }
  // The last offset asked for was 5987, so the count cannot simply go on from there and has to
  // start again further back.
  EXPECT_EQ(d.PositionAt(3), (Position{0, 2}));  // and back again
  // A new text counts its own lines and units, not those of the one it replaces.
  d.Replace(std::string(6000, 'x') + "\n" + line);
  // The new first line has 6000 bytes, as many as the whole old text, so a remembered place would
  // still lie within it. Counted by the old line, byte 3 would be character 2.
  EXPECT_EQ(d.PositionAt(3), (Position{0, 3}));
  EXPECT_EQ(d.PositionAt(6001 + 5), (Position{1, 3}));
}

}  // namespace
}  // namespace velprep::lsp

namespace velprep::lsp {
namespace {

// The files that the client's URIs name, where includes are looked up from.
TEST(FileUri, NamesPaths) {
  // An empty `path` means that the URI names no file here: another scheme, another host, a broken
  // escape or an escaped zero byte. Where there is a path, its escapes are decoded, "." and ".."
  // are resolved, and the query and fragment are cut off.
  struct Case {
    const char* uri;
    std::optional<std::string> path;
  };
  // clang-format off
  const std::vector<Case> cases = {
      {"file:///home/u/prog.bas", "/home/u/prog.bas"},
      {"file:///home/u/my%20prog%23.bas", "/home/u/my prog#.bas"},
      {"file://localhost/a/b.bas", "/a/b.bas"},
      {"FILE:///a/b.bas", "/a/b.bas"},
      {"file:///a/./lib/../b.bas", "/a/b.bas"},
      {"file:///a/%c3%a9.bas", "/a/\xC3\xA9.bas"},
      {"file:///a/b.bas?x#y", "/a/b.bas"},
      {"untitled:Untitled-1", std::nullopt},
      {"file://server/share/b.bas", std::nullopt},
      {"file:///a/b%2", std::nullopt},
      {"file:///a/b%zz.bas", std::nullopt},
      {"file:///a/b%00.bas", std::nullopt},
      {"file:", std::nullopt},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(PathOfFileUri(c.uri), c.path) << c.uri;
  for (const std::string path : {"/home/u/prog.bas", "/a/my prog#%.bas", "/a/\xC3\xA9\x01.bas"}) {
    const std::string uri = FileUriOfPath(path);
    // The first of these characters in the URI has to be a percent sign, so none stands there raw
    // before an escape. For the plain path both searches find nothing and are equal too.
    EXPECT_EQ(uri.find_first_of(" #%\x01\xC3"), uri.find('%')) << uri;
    // The way back covers the rest of the path: a raw "#" further on would be read as the start of
    // a fragment and cut the path short.
    EXPECT_EQ(PathOfFileUri(uri), path) << uri;
  }
  // Slashes stay as they are; the space is escaped.
  EXPECT_EQ(FileUriOfPath("/a/my prog.bas"), "file:///a/my%20prog.bas");
}

}  // namespace
}  // namespace velprep::lsp
