// Command-line options: the short options of the classic command line, the long options
// added beside them, and the one-line reason for a command line that is not valid.
#include "command_line.h"

#include <algorithm>

#include "model/document.h"
#include "text/char_class.h"
#include "text/decimal.h"
#include "usage.h"

namespace velprep {
namespace {

// ---------------------------------------------------------------------------------------
// Short options: -R, -W, -E, -NXXX and -IYYY.

// The digit run from the third character on; whatever follows it is ignored.
std::int16_t OptionNumber(const std::string& arg) {
  return arg.size() < 2 ? 0 : LeadingDecimal<std::int16_t>(std::string_view(arg).substr(2), 32767);
}

std::string Quoted(std::string_view arg) { return std::string("'").append(arg).append("'"); }

bool IsSwitchLetter(char letter) {
  const char upper = ToUpper(letter);
  return upper == 'R' || upper == 'W' || upper == 'E';
}

// The reason a switch (-R, -W, -E) with more than its letter is refused. When the rest is
// made of switch letters too ("-RW"), it shows how to write them one by one.
std::string SwitchProblem(const std::string& arg) {
  std::string advice = std::string(1, arg[0]).append(1, arg[1]);
  if (std::all_of(arg.begin() + 2, arg.end(), IsSwitchLetter)) {
    for (std::size_t i = 2; i < arg.size(); ++i) advice.append(" ").append(1, arg[0]).append(1, arg[i]);
  }
  return Quoted(arg).append(": R, W and E take no value; write ").append(advice);
}

// The reason -N or -I without a digit right behind the letter is refused.
std::string NumberProblem(const std::string& arg) {
  const std::string example = std::string(1, arg[0]).append(1, arg[1]).append(ToUpper(arg[1]) == 'N' ? "100" : "10");
  const std::string letter(1, ToUpper(arg[1]));
  if (arg.size() < 3) return Quoted(arg).append(": ").append(letter).append(" needs a number, as in ").append(example);
  return Quoted(arg)
      .append(": the number must follow ")
      .append(letter)
      .append(" directly, digits only, as in ")
      .append(example);
}

// The warning for a number of -N or -I with more behind its digits (-N1O0 starts at 1),
// or an empty string.
std::string NumberTailWarning(const std::string& arg) {
  std::size_t end = 2;
  while (end < arg.size() && IsDigit(arg[end])) ++end;
  if (end == arg.size()) return "";
  return Quoted(arg)
      .append(ToUpper(arg[1]) == 'N' ? ": the start number is " : ": the step is ")
      .append(std::to_string(OptionNumber(arg)))
      .append("; ")
      .append(arg.substr(end))
      .append(" behind its digits is ignored");
}

// Applies one short option; answers the reason it is refused, or an empty string. What
// the option asks that is likely not meant goes to `warnings`.
std::string ApplyShortOption(const std::string& arg, RunSettings& settings, std::vector<std::string>& warnings) {
  if (arg.empty()) return "an empty argument is no option";
  if (arg.size() < 2) return Quoted(arg).append(": an option needs a letter behind its first character");
  switch (ToUpper(arg[1])) {
    case 'R':
      if (arg.size() != 2) return SwitchProblem(arg);
      settings.options &= static_cast<std::uint16_t>(~OptDropRem);
      return "";
    case 'W':
      if (arg.size() != 2) return SwitchProblem(arg);
      settings.options &= static_cast<std::uint16_t>(~OptCompactSpace);
      return "";
    case 'E':
      if (arg.size() != 2) return SwitchProblem(arg);
      settings.options |= OptScramble;
      return "";
    case 'N':
      if (arg.size() < 3 || !IsDigit(arg[2])) return NumberProblem(arg);
      settings.options |= OptAutoNumber;
      settings.startNumber = OptionNumber(arg);
      if (std::string warning = NumberTailWarning(arg); !warning.empty()) warnings.push_back(std::move(warning));
      return "";
    case 'I':
      if (arg.size() < 3 || !IsDigit(arg[2])) return NumberProblem(arg);
      settings.options |= OptAutoNumber;
      settings.step = OptionNumber(arg);
      if (std::string warning = NumberTailWarning(arg); !warning.empty()) warnings.push_back(std::move(warning));
      return "";
    default: return "unknown option " + Quoted(arg);
  }
}

// ---------------------------------------------------------------------------------------
// Long options: `--name` or `--name=value`. No short option has '-' as its second
// character, so a long option never changes what a classic command line means. To add
// one, add a row to kLongOptions (and its setting to RunSettings where it needs one).

struct LongOption {
  std::string_view name;
  // What the value names, for the messages ("FILE"); empty when the option takes none.
  std::string_view value;
  // The value may be left out (--warn alone).
  bool valueOptional;
  // Applies the option with its value (empty when it takes none); answers the reason the
  // value is refused, or an empty string.
  std::string (*apply)(CommandLine& line, std::string_view value);
  // The option's line in the help text.
  std::string_view help;
};

std::string AllWarningNames() {
  std::string names;
  for (std::size_t i = 0; i < kWarningKinds; ++i) names.append(i ? ", " : "").append(WarningName(WarningKind(i)));
  return names;
}

// --warn turns every warning on, and the located diagnostics; --warn=NAME one warning on,
// --warn=no-NAME one off, --warn=none all off; --warn=error makes those that are on errors.
std::string ApplyWarn(CommandLine& line, std::string_view value) {
  RunExtras& extras = line.settings.extras;
  if (value.empty()) {
    extras.warn = true;
    extras.warningOff.fill(false);
    return "";
  }
  if (value == "error") {
    extras.warningsAreErrors = true;
    return "";
  }
  if (value == "none") {
    extras.warningOff.fill(true);
    extras.unusedLabelsEverywhere = false;
    return "";
  }
  const bool off = value.substr(0, 3) == "no-";
  const std::string_view name = off ? value.substr(3) : value;
  const std::optional<WarningKind> kind = WarningNamed(name);
  if (!kind) {
    return Quoted(std::string("--warn=").append(value))
        .append(": no warning is called ")
        .append(name)
        .append("; the warnings are ")
        .append(AllWarningNames());
  }
  extras.warningOff[static_cast<std::size_t>(*kind)] = off;
  // A library's subroutines are rarely all used: its unused labels are reported only when
  // this warning is asked for by name.
  if (*kind == WarningKind::kUnusedLabel) extras.unusedLabelsEverywhere = !off;
  return "";
}

std::string AnsweredByTheFrame(CommandLine&, std::string_view) {
  return "--help and --version stand for themselves, not among the options of a run";
}

constexpr LongOption kLongOptions[] = {
    // The frame answers these two before the command line is read; they stand here for
    // the help text.
    {"help", "", false, AnsweredByTheFrame, "this text"},
    {"version", "", false, AnsweredByTheFrame, "the version"},
    {"warn", "WHAT", true, ApplyWarn,
     "every warning on standard error, as FILE:LINE:COLUMN: warning: TEXT\n"
     "[-WNAME], and every error in that form too. WHAT: NAME turns one warning\n"
     "on, no-NAME one off, none all off, error makes each warning that is on\n"
     "an error (exit status 1). The warnings are listed below"},
    {"map", "FILE", false,
     [](CommandLine& line, std::string_view value) {
       line.settings.extras.mapPath = value;
       return std::string();
     },
     "write the source map: the input line of each output line number\n"
     "(velprep-where reads it)"},
    {"all-targets", "", false,
     [](CommandLine& line, std::string_view) {
       line.settings.options |= OptAllTargets;
       return std::string();
     },
     "replace a label (or a written line number) wherever BASIC expects a line\n"
     "number, without XX: after THEN, ELSE, RESTORE, RUN, RESUME, GO TO and\n"
     "GO SUB, and every entry of ON ... GOTO and ON ... GOSUB lists"},
    {"caret", "no", false,
     [](CommandLine& line, std::string_view value) {
       if (value != "no" && value != "yes")
         return Quoted(std::string("--caret=").append(value)).append(": the value is yes or no");
       line.settings.extras.carets = value == "yes";
       return std::string();
     },
     "leave out the source line and the caret under each warning and located\n"
     "error (--caret=yes shows them, as without the option)"},
    {"color", "WHEN", false,
     [](CommandLine& line, std::string_view value) {
       using Colour = RunExtras::Colour;
       RunExtras& extras = line.settings.extras;
       if (value == "auto") {
         extras.colour = Colour::kAuto;
       } else if (value == "always") {
         extras.colour = Colour::kAlways;
       } else if (value == "never") {
         extras.colour = Colour::kNever;
       } else {
         return Quoted(std::string("--color=").append(value)).append(": the value is auto, always or never");
       }
       return std::string();
     },
     "colour the warnings and located errors: auto (without the option: only\n"
     "when standard error is a terminal and NO_COLOR is not set), always, never"},
    {"stats", "", false,
     [](CommandLine& line, std::string_view) {
       line.settings.extras.stats = true;
       return std::string();
     },
     "after the total, how much of each limit of the target the program uses"},
    {"quiet", "", false,
     [](CommandLine& line, std::string_view) {
       line.settings.extras.quiet = true;
       return std::string();
     },
     "leave out the progress lines Reading File... and Writing Output File..."},
    {"sarif", "FILE", false,
     [](CommandLine& line, std::string_view value) {
       line.settings.extras.sarifPath = value;
       return std::string();
     },
     "write every diagnostic and warning of the run to FILE as a SARIF 2.1.0\n"
     "log, for code-scanning views and CI"},
    {"deps", "FILE", false,
     [](CommandLine& line, std::string_view value) {
       line.settings.extras.depsPath = value;
       return std::string();
     },
     "write to FILE a make dependency line, as compilers' -MD does: the output\n"
     "file, a colon, then the input and every file it included"},
    {"directives", "", false,
     [](CommandLine& line, std::string_view) {
       line.settings.extras.directives = true;
       return std::string();
     },
     "read directive lines: #include \"FILE\", #define NAME TEXT, #undef NAME,\n"
     "#ifdef NAME, #ifndef NAME, #else, #endif and #error TEXT"},
    {"define", "NAME[=TEXT]", false,
     [](CommandLine& line, std::string_view value) {
       const std::size_t equals = value.find('=');
       const std::string_view name = value.substr(0, equals);
       const bool isName = !name.empty() && !IsDigit(name[0]) && std::all_of(name.begin(), name.end(), IsLabelChar);
       if (!isName) {
         return Quoted(std::string("--define=").append(value))
             .append(": the name is letters, digits and underscores, not starting with a digit");
       }
       RunExtras& extras = line.settings.extras;
       extras.directives = true;
       extras.defines.emplace_back(name, equals == std::string_view::npos ? "" : value.substr(equals + 1));
       return std::string();
     },
     "define NAME as TEXT (empty without it) before the input's first line;\n"
     "reads directives, as --directives does"},
    {"include-dir", "DIR", false,
     [](CommandLine& line, std::string_view value) {
       RunExtras& extras = line.settings.extras;
       extras.directives = true;
       extras.includeDirs.emplace_back(value);
       return std::string();
     },
     "look for #include files in DIR too, after the folder of the file that\n"
     "includes them, in the order given; reads directives, as --directives does"},
};

// ---------------------------------------------------------------------------------------
// Hints for a refused command line.

// The edit distance of two names, letter case ignored: insertions, deletions,
// substitutions and swaps of two neighbours each count one.
std::size_t NameDistance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const bool same = ToUpper(a[i - 1]) == ToUpper(b[j - 1]);
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (same ? 0 : 1)});
      if (i > 1 && j > 1 && ToUpper(a[i - 1]) == ToUpper(b[j - 2]) && ToUpper(a[i - 2]) == ToUpper(b[j - 1])) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// The long option that `arg` (without its leading dashes) most likely means, written with
// the value `arg` gives, or an empty string when none is close: a name may be one edit
// away, and a longer name one edit for every four letters.
std::string NearestLongOption(std::string_view arg) {
  const std::size_t equals = arg.find('=');
  const std::string_view name = arg.substr(0, equals);
  const LongOption* nearest = nullptr;
  std::size_t best = 0;
  for (const LongOption& option : kLongOptions) {
    if (name.size() > option.name.size() + 3) continue;  // too far, however long it is
    const std::size_t distance = NameDistance(name, option.name);
    if (distance > std::max<std::size_t>(1, option.name.size() / 4)) continue;
    if (nearest == nullptr || distance < best) {
      nearest = &option;
      best = distance;
    }
  }
  if (nearest == nullptr) return "";
  std::string suggestion = std::string("--").append(nearest->name);
  if (equals != std::string_view::npos) suggestion.append(arg.substr(equals));
  return suggestion;
}

// The hint behind a refused option written with one dash where a long option has two
// (-warn, -stats), or close to a long option's name (--wran); empty when there is none.
std::string DidYouMean(const std::string& arg) {
  std::string suggestion;
  if (arg == "-h") {
    suggestion = "--help";
  } else if (arg.size() >= 4 && arg[0] == '-') {
    suggestion = NearestLongOption(std::string_view(arg).substr(arg[1] == '-' ? 2 : 1));
  }
  if (suggestion.empty() || suggestion == arg) return "";
  return "; did you mean " + suggestion + "?";
}

// Applies one long option ("--" and what follows); answers the reason it is refused, or
// an empty string.
std::string ApplyLongOption(const std::string& arg, CommandLine& line) {
  const std::string_view body = std::string_view(arg).substr(2);
  const std::size_t equals = body.find('=');
  const std::string_view name = body.substr(0, equals);
  const LongOption* option = nullptr;
  for (const LongOption& candidate : kLongOptions) {
    if (candidate.name == name) {
      option = &candidate;
      break;
    }
  }
  if (option == nullptr) return "unknown option " + Quoted(arg) + DidYouMean(arg);
  if (option->value.empty()) {
    if (equals != std::string_view::npos) return Quoted(arg).append(": --").append(name).append(" takes no value");
    return option->apply(line, "");
  }
  if (option->valueOptional && equals == std::string_view::npos) return option->apply(line, "");
  if (equals == std::string_view::npos || equals + 1 == body.size()) {
    const std::string longName = std::string("--").append(name);
    return Quoted(arg)
        .append(": ")
        .append(longName)
        .append(" needs a value, as in ")
        .append(longName)
        .append("=")
        .append(option->value);
  }
  return option->apply(line, body.substr(equals + 1));
}

bool IsLongOption(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-' && arg[1] == '-'; }

// Applies one option of either kind; answers the reason it is refused, or an empty string.
std::string ApplyOption(const std::string& arg, CommandLine& line) {
  if (IsLongOption(arg)) return ApplyLongOption(arg, line);
  std::string problem = ApplyShortOption(arg, line.settings, line.warnings);
  if (!problem.empty()) {
    if (std::string hint = DidYouMean(arg); !hint.empty()) return "unknown option " + Quoted(arg) + hint;
  }
  return problem;
}

// An argument written the way options are: a dash and something behind it.
bool WrittenAsOption(const std::string& arg) { return arg.size() >= 2 && arg[0] == '-'; }

// Safe to show in a command line to type again as it stands.
bool PlainWord(const std::string& arg) {
  return !arg.empty() && std::all_of(arg.begin(), arg.end(), [](char c) {
    return IsLabelChar(c) || std::string_view("./:=,+@%-").find(c) != std::string_view::npos;
  });
}

// The reason for a refused command line whose options stand in front of, or between, the
// two file names. With the options valid and two names left, it shows the command line
// in the right order.
std::string OptionsFirstProblem(const std::vector<std::string>& args) {
  constexpr std::string_view kWhere = "options follow the two file names: velprep ";
  std::vector<const std::string*> names;
  std::vector<const std::string*> options;
  for (const std::string& arg : args) {
    if (!WrittenAsOption(arg)) {
      names.push_back(&arg);
      continue;
    }
    CommandLine scratch;
    if (std::string problem = ApplyOption(arg, scratch); !problem.empty()) {
      return problem.append(" (").append(kWhere).append("infile outfile <options>)");
    }
    options.push_back(&arg);
  }
  const auto plain = [](const std::string* arg) { return PlainWord(*arg); };
  if (names.size() != 2 || !std::all_of(names.begin(), names.end(), plain) ||
      !std::all_of(options.begin(), options.end(), plain)) {
    return std::string(kWhere).append("infile outfile <options>");
  }
  std::string written(kWhere);
  written.append(*names[0]).append(" ").append(*names[1]);
  for (const std::string* option : options) written.append(" ").append(*option);
  return written;
}

}  // namespace

CommandLine ReadCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  if (args.empty()) return line;
  if (args.size() == 1 && args[0] == "-h") {
    line.request = Request::kHelp;
    return line;
  }
  // A command line is refused as it always was; only the reason changes when options
  // stand where a file name belongs.
  const auto refuse = [&](std::string problem) {
    if (WrittenAsOption(args[0]) || (args.size() > 1 && WrittenAsOption(args[1]))) problem = OptionsFirstProblem(args);
    line = CommandLine{};
    line.problem = std::move(problem);
    return line;
  };
  if (args.size() < 2) return refuse("missing the output file name behind " + Quoted(args[0]));
  line.request = Request::kRun;
  line.settings = RunSettings{args[0], args[1], kDefaultOptions, kDefaultStartNumber, kDefaultStep};
  const std::string* lastStep = nullptr;
  for (std::size_t i = 2; i < args.size(); ++i) {
    if (std::string problem = ApplyOption(args[i], line); !problem.empty()) return refuse(std::move(problem));
    if (!IsLongOption(args[i]) && args[i].size() > 1 && ToUpper(args[i][1]) == 'I') lastStep = &args[i];
  }
  if (lastStep != nullptr && line.settings.step == 0) {
    line.warnings.push_back(Quoted(*lastStep).append(": a step of 0 gives every statement the same line number"));
  }
  // --warn=none: no warning at all, these included.
  const std::array<bool, kWarningKinds>& off = line.settings.extras.warningOff;
  if (std::all_of(off.begin(), off.end(), [](bool o) { return o; })) line.warnings.clear();
  return line;
}

std::string LongOptionsHelp() {
  constexpr std::size_t kHelpIndent = 16;
  std::string help = "Long options, anywhere after the two file names:\n";
  for (const LongOption& option : kLongOptions) {
    std::string form = std::string("--").append(option.name);
    if (!option.value.empty())
      form.append(option.valueOptional ? "[=" : "=").append(option.value).append(option.valueOptional ? "]" : "");
    form.resize(std::max<std::size_t>(form.size() + 1, kHelpIndent), ' ');
    help.append(form);
    // Continuation lines of the text stand under its first.
    for (const char c : option.help) help.append(c == '\n' ? "\n" + std::string(kHelpIndent, ' ') : std::string(1, c));
    help.append("\n");
  }
  help.append("\nWarnings, as --warn=NAME and --warn=no-NAME name them (on: without any option):\n");
  for (const WarningRow& row : kWarningRows) {
    std::string name(row.name);
    name.resize(std::max<std::size_t>(name.size() + 1, kHelpIndent + 2), ' ');
    help.append(name).append(row.onByDefault ? "on   " : "off  ").append(row.summary).append("\n");
  }
  return help;
}

std::string VelprepHelp() { return UsageText() + "\n\n" + LongOptionsHelp(); }

std::optional<RunSettings> ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine line = ReadCommandLine(args);
  if (line.request != Request::kRun) return std::nullopt;
  return std::move(line.settings);
}

}  // namespace velprep
