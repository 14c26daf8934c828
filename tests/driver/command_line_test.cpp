// The command line: which arguments are valid options and what settings they give.
#include "command_line.h"

#include <gtest/gtest.h>

#include "model/document.h"

namespace velprep {
namespace {

struct Case {
  std::vector<std::string> options;  // behind the two file names
  bool valid;
  std::uint16_t wantOptions;
  std::int16_t wantStart;
  std::int16_t wantStep;
};

// clang-format off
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
// clang-format on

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

// What a refused command line tells its user, and what --help and --version ask for.
TEST(CommandLine, Problems) {
  struct ProblemCase {
    std::vector<std::string> args;
    Request want;
    std::string problem;
  };
  // clang-format off
  const ProblemCase cases[] = {
      // Fewer than two file names.
      {{}, Request::kUsage, ""},
      {{"in.bas"}, Request::kUsage, "missing the output file name behind 'in.bas'"},
      // Short options.
      {{"in.bas", "out.bas", "-Q"}, Request::kUsage, "unknown option '-Q'"},
      {{"in.bas", "out.bas", "-R", "-q"}, Request::kUsage, "unknown option '-q'"},
      {{"in.bas", "out.bas", "-RW"}, Request::kUsage, "'-RW': R, W and E take no value; write -R -W"},
      {{"in.bas", "out.bas", "/wre"}, Request::kUsage, "'/wre': R, W and E take no value; write /w /r /e"},
      {{"in.bas", "out.bas", "-E5"}, Request::kUsage, "'-E5': R, W and E take no value; write -E"},
      {{"in.bas", "out.bas", "-n"}, Request::kUsage, "'-n': N needs a number, as in -n100"},
      {{"in.bas", "out.bas", "-I+5"}, Request::kUsage, "'-I+5': the number must follow I directly, digits only, as in -I10"},
      {{"in.bas", "out.bas", "x"}, Request::kUsage, "'x': an option needs a letter behind its first character"},
      {{"in.bas", "out.bas", ""}, Request::kUsage, "an empty argument is no option"},
      // The first invalid option is the one named.
      {{"in.bas", "out.bas", "-Q", "-RW"}, Request::kUsage, "unknown option '-Q'"},
      // Options before or between the file names: where they go, with the names and
      // options of the command line when it can be typed again as it stands.
      {{"-R", "in.bas", "out.bas"}, Request::kUsage, "options follow the two file names: velprep in.bas out.bas -R"},
      {{"--warn", "in.bas", "out.bas"}, Request::kUsage,
       "options follow the two file names: velprep in.bas out.bas --warn"},
      {{"--warn=error", "-N10", "in.bas", "out.bas", "--stats"}, Request::kUsage,
       "options follow the two file names: velprep in.bas out.bas --warn=error -N10 --stats"},
      {{"in.bas", "-R", "out.bas"}, Request::kUsage, "options follow the two file names: velprep in.bas out.bas -R"},
      {{"-R", "my prog.bas", "out.bas"}, Request::kUsage,
       "options follow the two file names: velprep infile outfile <options>"},
      {{"-R", "in.bas", "out.bas", "x.bas"}, Request::kUsage,
       "options follow the two file names: velprep infile outfile <options>"},
      {{"-R"}, Request::kUsage, "options follow the two file names: velprep infile outfile <options>"},
      {{"--wran", "in.bas", "out.bas"}, Request::kUsage,
       "unknown option '--wran'; did you mean --warn? (options follow the two file names: velprep infile outfile "
       "<options>)"},
      // Two names in front of options are a run, whatever the names look like.
      {{"-R", "-W"}, Request::kRun, ""},
      {{"--warn", "in.bas"}, Request::kRun, ""},
      // An option close to a long one names it, with the value given.
      {{"in.bas", "out.bas", "-warn"}, Request::kUsage, "unknown option '-warn'; did you mean --warn?"},
      {{"in.bas", "out.bas", "-warn=error"}, Request::kUsage, "unknown option '-warn=error'; did you mean --warn=error?"},
      {{"in.bas", "out.bas", "--wran"}, Request::kUsage, "unknown option '--wran'; did you mean --warn?"},
      {{"in.bas", "out.bas", "--Stats"}, Request::kUsage, "unknown option '--Stats'; did you mean --stats?"},
      {{"in.bas", "out.bas", "-stat"}, Request::kUsage, "unknown option '-stat'; did you mean --stats?"},
      {{"in.bas", "out.bas", "--alltargets"}, Request::kUsage, "unknown option '--alltargets'; did you mean --all-targets?"},
      {{"in.bas", "out.bas", "--map-file=x"}, Request::kUsage, "unknown option '--map-file=x'"},
      {{"in.bas", "out.bas", "-help"}, Request::kUsage, "unknown option '-help'; did you mean --help?"},
      {{"in.bas", "out.bas", "-h"}, Request::kUsage, "unknown option '-h'; did you mean --help?"},
      {{"in.bas", "out.bas", "--verison"}, Request::kUsage, "unknown option '--verison'; did you mean --version?"},
      {{"in.bas", "out.bas", "-W" + std::string(100000, 'a')}, Request::kUsage,
       "'-W" + std::string(100000, 'a') + "': R, W and E take no value; write -W"},
      // -h alone asks for the help; as a file name it is one.
      {{"-h"}, Request::kHelp, ""},
      {{"-h", "out.bas"}, Request::kRun, ""},
      // Long options.
      {{"in.bas", "out.bas", "--rem"}, Request::kUsage, "unknown option '--rem'"},
      {{"in.bas", "out.bas", "--quiet=yes"}, Request::kUsage, "'--quiet=yes': --quiet takes no value"},
      {{"in.bas", "out.bas", "--sarif"}, Request::kUsage, "'--sarif': --sarif needs a value, as in --sarif=FILE"},
      {{"in.bas", "out.bas", "--"}, Request::kUsage, "unknown option '--'"},
      {{"in.bas", "out.bas", "--version=2"}, Request::kUsage, "'--version=2': --version takes no value"},
      // --help and --version are answered by the program's frame before the command line
      // is read; among a run's options (the language server's) they are refused.
      {{"in.bas", "out.bas", "--help"}, Request::kUsage,
       "--help and --version stand for themselves, not among the options of a run"},
      // A valid command line.
      {{"in.bas", "out.bas", "-R"}, Request::kRun, ""},
  };
  // clang-format on
  for (const ProblemCase& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "[" + a + "]";
    const CommandLine line = ReadCommandLine(c.args);
    EXPECT_EQ(c.want, line.request) << "args: " << shown;
    EXPECT_EQ(c.problem, line.problem) << "args: " << shown;
  }
}

TEST(CommandLine, FewerThanTwoFileNamesIsInvalid) {
  EXPECT_FALSE(ParseCommandLine({}).has_value());
  EXPECT_FALSE(ParseCommandLine({"in.bas"}).has_value());
}

}  // namespace
}  // namespace velprep

namespace velprep {
namespace {

// --warn, --map and --stats: what each sets, anywhere among the options, and the values
// they refuse. The warning switches apply in the order given, from the warnings that are
// on by default.
TEST(CommandLine, WarningsMapAndStats) {
  using enum WarningKind;
  const std::vector<WarningKind> kOffByDefault = {kUnusedLabel, kLabelIsKeyword, kDefineIsLabel, kUnusedDefine};
  struct Case {
    std::vector<std::string> options;
    std::string_view problem;  // empty: valid
    bool warn = false;
    std::vector<WarningKind> off = {kUnusedLabel, kLabelIsKeyword, kDefineIsLabel,
                                    kUnusedDefine};  // exactly the warnings left out
    bool errors = false;
    std::string_view map = "";
    bool stats = false;
    bool quiet = false;
    std::string_view sarif = "";
  };
  // clang-format off
  const Case cases[] = {
      {{}, ""},
      {{"--warn"}, "", true, {}},
      {{"-R", "--warn", "-N10"}, "", true, {}},
      {{"--warn=no-unused-label"}, ""},
      {{"--warn=unused-label"}, "", false, {kLabelIsKeyword, kDefineIsLabel, kUnusedDefine}},
      {{"--warn=no-in-name", "--warn=no-in-string"}, "", false, {kInString, kInName, kUnusedLabel, kLabelIsKeyword, kDefineIsLabel, kUnusedDefine}},
      {{"--warn=no-in-name", "--warn=in-name"}, ""},
      {{"--warn=none"}, "", false, {kUnreplaced, kInString, kInName, kInRemark, kGoTo, kUnusedLabel, kLabelIsKeyword, kDefineIsLabel, kUnusedDefine}},
      {{"--warn=none", "--warn=go-to"}, "", false, {kUnreplaced, kInString, kInName, kInRemark, kUnusedLabel,
                                                    kLabelIsKeyword, kDefineIsLabel, kUnusedDefine}},
      {{"--warn", "--warn=no-in-remark"}, "", true, {kInRemark}},
      {{"--warn=no-unreplaced", "--warn"}, "", true, {}},
      {{"--warn=error"}, "", false, kOffByDefault, true},
      {{"--map=prog.map", "--stats"}, "", false, kOffByDefault, false, "prog.map", true},
      {{"--map=a", "--map=b"}, "", false, kOffByDefault, false, "b"},
      {{"--quiet", "--sarif=run.sarif"}, "", false, kOffByDefault, false, "", false, true, "run.sarif"},
      // Refused.
      {{"--warn=no-such"}, "'--warn=no-such': no warning is called such; the warnings are unreplaced, in-string, "
                           "in-name, in-remark, go-to, unused-label, label-is-keyword, define-is-label, unused-define"},
      {{"--warn=Unreplaced"}, "'--warn=Unreplaced': no warning is called Unreplaced; the warnings are unreplaced, "
                              "in-string, in-name, in-remark, go-to, unused-label, label-is-keyword, define-is-label, unused-define"},
      {{"--warn="}, "'--warn=': --warn needs a value, as in --warn=WHAT"},
      {{"--map"}, "'--map': --map needs a value, as in --map=FILE"},
      {{"--map="}, "'--map=': --map needs a value, as in --map=FILE"},
      {{"--stats=yes"}, "'--stats=yes': --stats takes no value"},
      {{"--WARN"}, "unknown option '--WARN'; did you mean --warn?"},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<std::string> args = {"in.bas", "out.bas"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    std::string shown;
    for (const auto& a : c.options) shown += "[" + a + "]";
    const CommandLine line = ReadCommandLine(args);
    EXPECT_EQ(c.problem, line.problem) << "options: " << shown;
    if (!c.problem.empty()) {
      EXPECT_EQ(Request::kUsage, line.request) << "options: " << shown;
      continue;
    }
    RunExtras want;
    want.warn = c.warn;
    want.warningOff.fill(false);
    for (const WarningKind kind : c.off) want.warningOff[static_cast<std::size_t>(kind)] = true;
    want.warningsAreErrors = c.errors;
    // Unused labels of included files only when that warning is named and stays on.
    want.unusedLabelsEverywhere =
        std::find(c.options.begin(), c.options.end(), "--warn=unused-label") != c.options.end() &&
        std::find(c.off.begin(), c.off.end(), kUnusedLabel) == c.off.end();
    want.mapPath = c.map;
    want.stats = c.stats;
    want.quiet = c.quiet;
    want.sarifPath = c.sarif;
    EXPECT_EQ(Request::kRun, line.request) << "options: " << shown;
    EXPECT_EQ(want, line.settings.extras) << "options: " << shown;
  }
}

// What a valid command line asks that is likely not meant: a number with more behind its
// digits, and a step of 0 where it is the one that counts.
TEST(CommandLine, OptionWarnings) {
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> warnings;
  };
  // clang-format off
  const Case cases[] = {
      {{"-N100", "-I10", "-N007"}, {}},
      {{"-N1O0"}, {"'-N1O0': the start number is 1; O0 behind its digits is ignored"}},
      {{"-i5s"}, {"'-i5s': the step is 5; s behind its digits is ignored"}},
      {{"-N99999x"}, {"'-N99999x': the start number is 32767; x behind its digits is ignored"}},
      {{"-I0"}, {"'-I0': a step of 0 gives every statement the same line number"}},
      {{"-I00", "-R"}, {"'-I00': a step of 0 gives every statement the same line number"}},
      {{"-I0", "-I10"}, {}},
      {{"-I10", "xi0"}, {"'xi0': a step of 0 gives every statement the same line number"}},
      {{"-I0x"},
       {"'-I0x': the step is 0; x behind its digits is ignored", "'-I0x': a step of 0 gives every statement the same line number"}},
      {{"-N0"}, {}},
      // --warn=none turns these off as well, wherever it stands.
      {{"-I0", "--warn=none"}, {}},
      {{"--warn=none", "-N1O0"}, {}},
      {{"--warn=none", "--warn=go-to", "-I0"}, {"'-I0': a step of 0 gives every statement the same line number"}},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<std::string> args = {"in.bas", "out.bas"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandLine line = ReadCommandLine(args);
    EXPECT_EQ(Request::kRun, line.request) << c.options[0];
    EXPECT_EQ(c.warnings, line.warnings) << c.options[0];
  }
}

// --help lists every long option; the usage text of a refused command line does not.
TEST(CommandLine, HelpListsTheLongOptions) {
  const std::string help = LongOptionsHelp();
  for (const std::string_view option : {"--warn[=WHAT]", "--map=FILE", "--stats", "--quiet", "--sarif=FILE", "--help",
                                        "--version", "--caret=no", "--color=WHEN"}) {
    EXPECT_NE(std::string::npos, help.find(option)) << option;
  }
  // Every warning of the table, on a line of its own with its default and what it reports.
  for (const WarningRow& row : kWarningRows) {
    std::string line = "\n" + std::string(row.name);
    line.resize(std::max<std::size_t>(line.size() + 1, 19), ' ');
    line.append(row.onByDefault ? "on   " : "off  ").append(row.summary).append("\n");
    EXPECT_NE(std::string::npos, help.find(line)) << row.name;
  }
}

}  // namespace
}  // namespace velprep
