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

TEST_F(SourceMapTest, ARunOfManyFilesWritesEachStatementsFileAndEverySource) {
  // The read pass of a run with an included file: the second and third statements stand
  // in lib.bas, which counts its own lines.
  Reporter silent;
  VelBasicDocument document(kDefaultOptions, kDefaultStartNumber, kDefaultStep);
  std::istringstream in("START: GOSUB BEEP\nBEEP: PRINT 1\nRETURN\n");
  document.ReadSource(in, silent);
  ASSERT_EQ(3u, document.lines.size());
  document.sources = {{"ignored.bas", 40, 0x0123456789abcdefu}, {"lib/snd.bas", 7, 0xfedcba9876543210u}};
  document.lines[1]->file = 1;
  document.lines[1]->inputLineNumber = 1;
  document.lines[2]->file = 1;
  document.lines[2]->inputLineNumber = 5;
  const SourceMap map = BuildSourceMap(document, "prog.bas");
  // File 0 is named as the header names the input.
  EXPECT_EQ(
      "velprep-map\t2\tprog.bas\n"
      "file\t0\t40\t0123456789abcdef\tprog.bas\n"
      "file\t1\t7\tfedcba9876543210\tlib/snd.bas\n"
      "100\t0\t1\tSTART\n"
      "110\t1\t1\tBEEP\n"
      "120\t1\t5\t\n",
      Written(map));
  std::istringstream back(Written(map));
  std::string error;
  const std::optional<SourceMap> read = ReadSourceMap(back, error);
  ASSERT_TRUE(read.has_value()) << error;
  EXPECT_EQ(map, *read);
  EXPECT_EQ("lib/snd.bas", read->FileName(read->entries[2].file));
  // One source alone is format 1, byte for byte as a run without directives writes it.
  document.sources.resize(1);
  for (const std::unique_ptr<VelBasicLine>& line : document.lines) line->file = 0;
  EXPECT_EQ(
      "velprep-map\t1\tprog.bas\n"
      "100\t1\tSTART\n"
      "110\t1\tBEEP\n"
      "120\t5\t\n",
      Written(BuildSourceMap(document, "prog.bas")));
}

TEST(SourceMapReader, RefusesWhatIsNoMap) {
  struct Case {
    std::string text;
    std::string error;
  };
  const Case cases[] = {
      {"", "empty, not a velprep source map"},
      {"100\t1\t\n", "line 1: not a velprep source map"},
      {"velprep-map\t3\tp.bas\n", "line 1: a source map of version 3, not 1 or 2"},
      {"velprep-map\t1\tp\\x.bas\n", "line 1: a bad escape in the input file's name"},
      {"velprep-map\t1\tp.bas\n100\t1\n", "line 2: not three tab-separated fields"},
      {"velprep-map\t1\tp.bas\n100\t1\tA\n1x0\t2\t\n", "line 3: no line number: 1x0"},
      {"velprep-map\t1\tp.bas\n40000\t2\t\n", "line 2: no line number: 40000"},
      {"velprep-map\t1\tp.bas\n100\t0\t\n", "line 2: no input line: 0"},
      {"velprep-map\t1\tp.bas\n100\t-3\t\n", "line 2: no input line: -3"},
      // Format 1 knows no files.
      {"velprep-map\t1\tp.bas\nfile\t0\t1\t0000000000000000\tp.bas\n", "line 2: not three tab-separated fields"},
      // Format 2: the files first, numbered from 0, the input first; then statements of
      // four fields that name one of them.
      {"velprep-map\t2\tp.bas\n", "line 1: no files"},
      {"velprep-map\t2\tp.bas\n100\t0\t1\t\n", "line 2: no files before the statements"},
      {"velprep-map\t2\tp.bas\nfile\t1\t1\t0000000000000000\tp.bas\n", "line 2: not file 0: 1"},
      {"velprep-map\t2\tp.bas\nfile\t0\t1\t0000000000000000\tq.bas\n", "line 2: file 0 is not the input file"},
      {"velprep-map\t2\tp.bas\nfile\t0\t1\t00000000000000\tp.bas\n", "line 2: no content hash: 00000000000000"},
      {"velprep-map\t2\tp.bas\nfile\t0\t1\t000000000000000g\tp.bas\n", "line 2: no content hash: 000000000000000g"},
      {"velprep-map\t2\tp.bas\nfile\t0\tx\t0000000000000000\tp.bas\n", "line 2: no size: x"},
      {"velprep-map\t2\tp.bas\nfile\t0\t1\t0000000000000000\n", "line 2: not five tab-separated fields"},
      {"velprep-map\t2\tp.bas\nfile\t0\t1\t0000000000000000\tp.bas\n100\t1\t1\t\n", "line 3: no file: 1"},
      {"velprep-map\t2\tp.bas\nfile\t0\t1\t0000000000000000\tp.bas\n100\t0\t1\n",
       "line 3: not four tab-separated fields"},
      {"velprep-map\t2\tp.bas\nfile\t0\t1\t0000000000000000\tp.bas\n100\t0\t1\t\n"
       "file\t1\t1\t0000000000000000\tq.bas\n",
       "line 4: a file after the statements"},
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
