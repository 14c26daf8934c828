// The source map: built from a read pass, written and read back, and the faults a reader
// of the format must refuse.
#include "checks/source_map.h"

#include <gtest/gtest.h>

#include <sstream>

#include "model/document.h"
#include "support/test_support.h"

namespace velprep::testing {
namespace {

class SourceMapTest : public ::testing::Test {
 protected:
  static SourceMap MapOf(const std::string& source, std::uint16_t options = kDefaultOptions) {
    Reporter silent;
    VelBasicDocument document(options, kDefaultStartNumber, kDefaultStep);
    std::istringstream in(source);
    document.ReadSource(in, silent);
    return BuildSourceMap(document, "prog.bas");
  }
  static std::string Written(const SourceMap& map) {
    std::ostringstream out;
    WriteSourceMap(map, out);
    return out.str();
  }
};

TEST_F(SourceMapTest, OneLinePerStatementWithItsInputLineAndLabels) {
  // Labels alone on their lines wait for the next statement; a remark line and an empty
  // line make no statement but are counted as input lines.
  const std::string source =
      "START:\n"
      "AGAIN:\n"
      "  PRINT 1\n"
      "REM note\n"
      "\n"
      "LOOP: GOTO AGAIN\n"
      "100 END\n";
  EXPECT_EQ(
      "velprep-map\t1\tprog.bas\n"
      "100\t3\tSTART AGAIN\n"
      "110\t6\tLOOP\n"
      "120\t7\t100\n",
      Written(MapOf(source)));
}

TEST_F(SourceMapTest, WrittenNumbersDeferredStatementsAndEmptyRecords) {
  // Written numbers are kept, a statement without one gets its number at the end, and
  // under -W an empty line is an output line numbered 0 of its own.
  EXPECT_EQ(
      "velprep-map\t1\tprog.bas\n"
      "10\t1\t10\n"
      "21\t2\t\n"
      "20\t3\t20\n",
      Written(MapOf("10 PRINT 1\n   PRINT 2\n20 END")));
  EXPECT_EQ(
      "velprep-map\t1\tprog.bas\n"
      "100\t1\t\n"
      "0\t2\t\n"
      "110\t3\t\n"
      "0\t4\t\n",
      Written(MapOf("PRINT 1\n\nPRINT 2\n", OptDropRem)));
}

TEST_F(SourceMapTest, ReadsBackWhatItWrote) {
  SourceMap map = MapOf("A:\nB: PRINT 1\n  GOTO A\n");
  // A file name with the separators of the format in it survives the trip.
  map.inputFile = "/my dir/tab\there\\new\nline\r.bas";
  std::istringstream in(Written(map));
  std::string error;
  const std::optional<SourceMap> back = ReadSourceMap(in, error);
  ASSERT_TRUE(back.has_value()) << error;
  EXPECT_EQ(map, *back);
  EXPECT_EQ((std::vector<std::string>{"A", "B"}), back->entries[0].labels);
}

TEST(SourceMapReader, RefusesWhatIsNoMap) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "empty, not a velprep source map"},
      {"100\t1\t\n", "line 1: not a velprep source map"},
      {"velprep-map\t2\tp.bas\n", "line 1: a source map of version 2, not 1"},
      {"velprep-map\t1\tp\\x.bas\n", "line 1: a bad escape in the input file's name"},
      {"velprep-map\t1\tp.bas\n100\t1\n", "line 2: not three tab-separated fields"},
      {"velprep-map\t1\tp.bas\n100\t1\tA\n1x0\t2\t\n", "line 3: no line number: 1x0"},
      {"velprep-map\t1\tp.bas\n40000\t2\t\n", "line 2: no line number: 40000"},
      {"velprep-map\t1\tp.bas\n100\t0\t\n", "line 2: no input line: 0"},
      {"velprep-map\t1\tp.bas\n100\t-3\t\n", "line 2: no input line: -3"},
  };
  for (const Case& c : cases) {
    std::istringstream in(c.text);
    std::string error;
    EXPECT_FALSE(ReadSourceMap(in, error).has_value()) << c.text;
    EXPECT_EQ(c.error, error) << c.text;
  }
}

TEST(SourceMapReader, AcceptsNegativeNumbersAndDosLineEnds) {
  // A statement that never got its number (reading stopped early) carries -1.
  std::istringstream in("velprep-map\t1\tp.bas\r\n-1\t4\tX Y\r\n");
  std::string error;
  const std::optional<SourceMap> map = ReadSourceMap(in, error);
  ASSERT_TRUE(map.has_value()) << error;
  EXPECT_EQ("p.bas", map->inputFile);
  ASSERT_EQ(1u, map->entries.size());
  EXPECT_EQ((SourceMapEntry{-1, 4, {"X", "Y"}}), map->entries[0]);
}

}  // namespace
}  // namespace velprep::testing
