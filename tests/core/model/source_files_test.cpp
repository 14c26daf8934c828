// The content hash that a map keeps of each source: FNV-1a 64, the same whether the bytes
// come whole or in pieces.
#include <gtest/gtest.h>

#include <string>

#include "model/source_files.h"

namespace velprep {
namespace {

TEST(ContentHashTest, KnownValuesOfFnv1a64) {
  EXPECT_EQ(ContentHash(""), 0xcbf29ce484222325ull);
  EXPECT_EQ(ContentHash("a"), 0xaf63dc4c8601ec8cull);
  EXPECT_EQ(ContentHash("foobar"), 0x85944171f73967e8ull);
  // Bytes above 127 count as unsigned.
  EXPECT_EQ(ContentHash("\xff"), (0xcbf29ce484222325ull ^ 0xffull) * 1099511628211ull);
}

TEST(ContentHashTest, PiecesGiveTheHashOfTheWhole) {
  const std::string text = "10 PRINT \"HI\"\r\n20 GOTO 10\r\n";
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    ContentHasher hasher;
    hasher.Add(std::string_view(text).substr(0, cut));
    hasher.Add(std::string_view(text).substr(cut));
    EXPECT_EQ(hasher.Hash(), ContentHash(text)) << cut;
    EXPECT_EQ(hasher.Size(), text.size());
  }
}

}  // namespace
}  // namespace velprep
