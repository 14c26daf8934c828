// The command line: which arguments are valid options and what settings they give.
#include "command_line.h"

#include <gtest/gtest.h>

#include "document.h"

namespace velprep {
namespace {

struct Case {
  std::vector<std::string> options;  // behind the two file names
  bool valid;
  std::uint16_t wantOptions;
  std::int16_t wantStart;
  std::int16_t wantStep;
};

const Case kCases[] = {
    // Defaults.
    {{}, true, 3, 100, 10},
    // The letter in either case; the first character is not examined.
    {{"-R"}, true, 2, 100, 10},
    {{"-r"}, true, 2, 100, 10},
    {{"-w"}, true, 1, 100, 10},
    {{"-e"}, true, 3 | 8, 100, 10},
    {{"/E"}, true, 3 | 8, 100, 10},
    {{"+E"}, true, 3 | 8, 100, 10},
    {{"xr"}, true, 2, 100, 10},
    {{"-R", "-W", "-E"}, true, 8, 100, 10},
    // Exact lengths.
    {{"-RW"}, false, 0, 0, 0},
    {{"-R1"}, false, 0, 0, 0},
    {{"-Ex"}, false, 0, 0, 0},
    {{"-"}, false, 0, 0, 0},
    {{""}, false, 0, 0, 0},
    {{"-X"}, false, 0, 0, 0},
    {{"-N"}, false, 0, 0, 0},
    {{"-I"}, false, 0, 0, 0},
    {{"-Nx5"}, false, 0, 0, 0},
    {{"-N-5"}, false, 0, 0, 0},
    // The digit run from the third character; what follows is ignored.
    {{"-N12x"}, true, 3 | 4, 12, 10},
    {{"-N007"}, true, 3 | 4, 7, 10},
    {{"-I0"}, true, 3 | 4, 100, 0},
    {{"-n5", "-i5"}, true, 3 | 4, 5, 5},
    {{"-N100"}, true, 3 | 4, 100, 10},
    // Repeated options: the last wins.
    {{"-N200", "-N300"}, true, 3 | 4, 300, 10},
    // Numbers beyond 32767 stay at 32767.
    {{"-N32767"}, true, 3 | 4, 32767, 10},
    {{"-N32768"}, true, 3 | 4, 32767, 10},
    {{"-I99999999999999999999"}, true, 3 | 4, 100, 32767},
    // One invalid option anywhere spoils the command line.
    {{"-R", "-Q"}, false, 0, 0, 0},
};

TEST(CommandLine, OptionsTable) {
  for (const Case& c : kCases) {
    std::vector<std::string> args{"in.bas", "out.bas"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const auto settings = ParseCommandLine(args);
    std::string shown;
    for (const auto& o : c.options) shown += "[" + o + "]";
    ASSERT_EQ(c.valid, settings.has_value()) << "options: " << shown;
    if (!settings) continue;
    EXPECT_EQ(c.wantOptions, settings->options) << "options: " << shown;
    EXPECT_EQ(c.wantStart, settings->startNumber) << "options: " << shown;
    EXPECT_EQ(c.wantStep, settings->step) << "options: " << shown;
    EXPECT_EQ("in.bas", settings->inputPath);
    EXPECT_EQ("out.bas", settings->outputPath);
  }
}

TEST(CommandLine, FewerThanTwoFileNamesIsInvalid) {
  EXPECT_FALSE(ParseCommandLine({}).has_value());
  EXPECT_FALSE(ParseCommandLine({"in.bas"}).has_value());
}

}  // namespace
}  // namespace velprep
