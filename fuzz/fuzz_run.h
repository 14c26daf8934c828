// One checked run of velprep in memory, shared by the fuzz target and the test that
// replays the saved reproducers. The leading bytes of a fuzz input choose the options;
// the rest is the input file. The run goes through both passes with a fixed clock and
// the console captured, and then checks what any output must look like: the statement
// lines, the diagnostics behind them, the console, the error total, and for a scrambled
// run that undoing the scramble gives back the plain output. Last, the plain run must
// give exactly the bytes and console that a small second reading of the rules, at the
// end of this file, works out for the same input.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "checks/warning_check.h"
#include "command_line.h"
#include "console_reporter.h"
#include "model/document.h"
#include "rules.h"
#include "scramble/scrambler.h"

namespace velprep::fuzzing {

using rules::kDiagnosticHeads;
using rules::kDuplicateHead;
using rules::kLabelNotFound;
using rules::kMaxChars;
using rules::kMaxLineNumber;
using rules::kMaxLines;
using rules::kNoLabel;
using rules::kSizeMessage;
using rules::kTotalHead;
using rules::UndoTransform;

// The first byte of a fuzz input: which options the command line carries and how they
// are written. -N and -I take their numbers from the two bytes after it (-N first).
enum : std::uint8_t {
  kFlagKeepRem = 1,     // -R
  kFlagKeepSpace = 2,   // -W
  kFlagScramble = 4,    // -E
  kFlagStart = 8,       // -N with a number
  kFlagStep = 16,       // -I with a number
  kFlagLowerCase = 32,  // the option letters in lower case
  kFlagSlash = 64,      // '/' in front of each option instead of '-'
  kFlagTrailing = 128,  // a non-digit and more digits behind the numbers, which are ignored
};

struct FuzzCase {
  std::vector<std::string> args;  // the two file names and the options
  // The warnings the --warn switches among the options leave out, drawn row by row from
  // the table of warnings.
  std::array<bool, kWarningKinds> warningOff = WarningsOffByDefault();
  std::string input;               // the bytes of the input file
  std::int64_t startNumber = 100;  // the start and the step the options ask for,
  std::int64_t step = 10;          // before they are cut to the 16-bit range
};

inline FuzzCase DecodeFuzzInput(std::string_view data) {
  FuzzCase c;
  std::size_t pos = 0;
  const std::uint8_t flags = pos < data.size() ? static_cast<std::uint8_t>(data[pos++]) : 0;
  auto take16 = [&] {
    unsigned value = 0;
    for (int i = 0; i < 2; ++i) {
      value = value << 8 | (pos < data.size() ? static_cast<std::uint8_t>(data[pos++]) : 0u);
    }
    return value;
  };
  auto option = [&](char letter, std::string_view number = {}) {
    std::string arg(1, (flags & kFlagSlash) ? '/' : '-');
    arg.push_back((flags & kFlagLowerCase) ? static_cast<char>(letter - 'A' + 'a') : letter);
    arg.append(number);
    if (!number.empty() && (flags & kFlagTrailing)) arg.append("x9");
    return arg;
  };
  c.args = {"in.bas", "out.bas"};
  if (flags & kFlagKeepRem) c.args.push_back(option('R'));
  if (flags & kFlagKeepSpace) c.args.push_back(option('W'));
  if (flags & kFlagScramble) c.args.push_back(option('E'));
  if (flags & kFlagStart) {
    c.startNumber = take16();
    c.args.push_back(option('N', std::to_string(c.startNumber)));
  }
  if (flags & kFlagStep) {
    c.step = take16();
    c.args.push_back(option('I', std::to_string(c.step)));
  }
  c.input.assign(data.substr(std::min(pos, data.size())));
  // The warning switches come from the input's bytes, which every mutation changes: bit
  // i of their hash turns warning i on or off, written as --warn=NAME or --warn=no-NAME
  // where that differs from its default.
  std::uint64_t hash = 14695981039346656037u;
  for (const char byte : c.input) hash = (hash ^ static_cast<std::uint8_t>(byte)) * 1099511628211u;
  for (const WarningRow& row : kWarningRows) {
    const bool on = (hash >> static_cast<unsigned>(row.kind) & 1) != 0;
    if (on == row.onByDefault) continue;
    c.args.push_back(std::string(on ? "--warn=" : "--warn=no-").append(row.name));
    c.warningOff[static_cast<std::size_t>(row.kind)] = !on;
  }
  // Two more bits: the directive options, which every run is checked under anyway.
  if (hash >> 40 & 1) c.args.push_back("--directives");
  if (hash >> 41 & 1) c.args.push_back("--define=FUZZ=GOTO 10");
  return c;
}

// What an #include reads in a fuzz run: the input itself under whatever name, so that
// every file of the run has the input's lines, for the first few look-ups; after them
// nothing is found, so that a program of many #include lines stays small.
class SelfIncluding : public SourceProvider {
 public:
  explicit SelfIncluding(const std::string& input) : input_(input) {}
  IncludedSource Read(std::string_view name, std::string_view) override {
    IncludedSource found;
    if (++reads_ > 3) {
      found.problem = "not found";
      return found;
    }
    found.outcome = IncludedSource::Outcome::kRead;
    found.path = std::string(name);
    found.bytes = input_;
    return found;
  }

 private:
  const std::string& input_;
  int reads_ = 0;
};

struct MemoryRun {
  std::string console;
  std::string output;
  std::uint64_t errorTotal = 0;
  std::uint64_t consoleOnlyErrors = 0;  // errors the console shows that the file does not
};

// Both passes as the driver runs them, with the command line's console kept in memory
// and a clock that stands still at `clockSeconds`.
inline MemoryRun RunDocument(const RunSettings& settings, const std::string& input,
                             std::uint64_t clockSeconds = 1767225600) {
  MemoryRun run;
  std::ostringstream console;
  std::ostringstream output;
  {
    ConsoleReporter reporter(console);
    VelBasicDocument document(settings.options, settings.startNumber, settings.step);
    document.clock = [clockSeconds] { return clockSeconds; };
    std::istringstream in(input);
    RunPasses(document, in, output, reporter);
    run.errorTotal = document.errorTotal;
    run.consoleOnlyErrors = document.consoleOnlyErrors;
  }
  run.console = console.str();
  run.output = output.str();
  return run;
}

// ---- Reading the output and the console back ----

// A decimal number as velprep writes it: digits only, no leading zero unless it is 0.
inline std::optional<std::uint64_t> ParseDecimal(std::string_view digits) {
  if (digits.empty() || digits.size() > 19) return std::nullopt;
  if (digits.size() > 1 && digits[0] == '0') return std::nullopt;
  std::uint64_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

struct Diagnostic {
  int type;
  std::uint64_t inputLine;
  bool operator==(const Diagnostic&) const = default;
};

inline std::optional<Diagnostic> ParseDiagnostic(std::string_view line) {
  for (int type = 0; type < 5; ++type) {
    const std::string_view head = kDiagnosticHeads[type];
    if (line.substr(0, head.size()) != head) continue;
    const std::optional<std::uint64_t> n = ParseDecimal(line.substr(head.size()));
    if (!n || *n == 0) return std::nullopt;
    return Diagnostic{type, *n};
  }
  return std::nullopt;
}

struct Block {
  std::int64_t number = 0;
  std::string_view text;   // the statement text
  std::string_view bytes;  // the whole block: statement line and diagnostic lines
  std::vector<Diagnostic> diagnostics;
};

inline std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t lf = text.find('\n', pos);
    if (lf == std::string_view::npos) lf = text.size();
    lines.push_back(text.substr(pos, lf - pos));
    pos = lf + 1;
  }
  return lines;
}

// Collects the problems of one run; empty when every rule holds.
class Checker {
 public:
  void Fail(std::string_view what) {
    if (!problems_.empty()) problems_.push_back('\n');
    problems_.append(what);
  }
  bool Check(bool ok, std::string_view what) {
    if (!ok) Fail(what);
    return ok;
  }
  const std::string& problems() const { return problems_; }

 private:
  std::string problems_;
};

// Splits a plain output file into statement blocks. Statement text never holds a line
// feed or a carriage return, so a line that ends in CR LF is a statement line and one
// that ends in LF alone is a diagnostic of the statement before it.
inline std::vector<Block> ParseOutput(std::string_view out, Checker& check) {
  std::vector<Block> blocks;
  std::size_t pos = 0;
  while (pos < out.size()) {
    const std::size_t lf = out.find('\n', pos);
    if (!check.Check(lf != std::string_view::npos, "output: the last line has no line feed")) break;
    const std::string_view line = out.substr(pos, lf - pos);
    const bool statement = !line.empty() && line.back() == '\r';
    if (statement) {
      const std::string_view content = line.substr(0, line.size() - 1);
      Block block;
      const std::size_t i = !content.empty() && content[0] == '-' ? 1 : 0;
      const std::size_t blank = content.find(' ', i);
      const std::optional<std::uint64_t> value =
          blank == std::string_view::npos ? std::nullopt : ParseDecimal(content.substr(i, blank - i));
      if (!check.Check(value.has_value(), "output: a statement line does not start with a number and a blank")) {
        break;
      }
      check.Check(!(i == 1 && *value == 0), "output: the number -0");
      block.number = i == 1 ? -static_cast<std::int64_t>(*value) : static_cast<std::int64_t>(*value);
      check.Check(block.number >= -32768 && block.number <= 32767, "output: a number out of the 16-bit range");
      block.text = content.substr(blank + 1);
      check.Check(block.text.find('\r') == std::string_view::npos, "output: a carriage return inside a statement");
      check.Check(block.text.find('\x1a') == std::string_view::npos, "output: a control-Z inside a statement");
      block.bytes = out.substr(pos, lf + 1 - pos);
      blocks.push_back(block);
    } else {
      if (!check.Check(!blocks.empty(), "output: a diagnostic line before the first statement")) break;
      const std::optional<Diagnostic> d = ParseDiagnostic(line);
      if (!check.Check(d.has_value(), "output: a line ending in LF alone is not one of the five diagnostics")) break;
      Block& block = blocks.back();
      block.diagnostics.push_back(*d);
      block.bytes = std::string_view(block.bytes.data(), block.bytes.size() + line.size() + 1);
    }
    pos = lf + 1;
  }
  return blocks;
}

struct Console {
  std::vector<std::string_view> reading;  // the lines between the two progress messages
  std::vector<std::string_view> writing;  // the lines after "Writing Output File..."
  bool sizeMessage = false;
  std::uint64_t total = 0;
};

inline Console ParseConsole(std::string_view text, Checker& check) {
  Console console;
  if (!check.Check(!text.empty() && text.back() == '\n', "console: does not end with a line end")) return console;
  std::vector<std::string_view> lines = SplitLines(text);
  if (!check.Check(lines.size() >= 3 && lines.front() == "Reading File...", "console: no \"Reading File...\" first")) {
    return console;
  }
  const std::string_view last = lines.back();
  check.Check(last.substr(0, kTotalHead.size()) == kTotalHead, "console: does not end with the total");
  const std::optional<std::uint64_t> total = ParseDecimal(last.substr(std::min(last.size(), kTotalHead.size())));
  if (!check.Check(total.has_value(), "console: the total is no number")) return console;
  console.total = *total;
  lines.pop_back();
  if (lines.back() == kSizeMessage) {
    console.sizeMessage = true;
    lines.pop_back();
  }
  const auto writing = std::find(lines.begin(), lines.end(), "Writing Output File...");
  if (!check.Check(writing != lines.end(), "console: no \"Writing Output File...\"")) return console;
  console.reading.assign(lines.begin() + 1, writing);
  console.writing.assign(writing + 1, lines.end());
  return console;
}

// Number of lines of the input as the reader counts them: up to a control-Z, without
// carriage returns, and one more read behind a final line feed.
inline std::uint64_t InputLineCount(std::string_view input) {
  const std::size_t end = std::min(input.find('\x1a'), input.size());
  return static_cast<std::uint64_t>(std::count(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(end), '\n')) +
         1;
}

// Checks a plain run and answers its blocks.
inline std::vector<Block> CheckPlainRun(const MemoryRun& run, std::string_view input, const RunSettings& settings,
                                        Checker& check) {
  const std::uint16_t options = settings.options;
  const std::vector<Block> blocks = ParseOutput(run.output, check);
  const Console console = ParseConsole(run.console, check);
  if (!check.problems().empty()) return blocks;
  const std::uint64_t inputLines = InputLineCount(input);

  // The console while reading: limit diagnostics and duplicate labels only.
  std::vector<Diagnostic> readDiagnostics;
  std::uint64_t duplicates = 0;
  std::uint64_t lastDuplicateLine = 0;
  for (std::string_view line : console.reading) {
    if (line.substr(0, kDuplicateHead.size()) == kDuplicateHead) {
      const std::optional<std::uint64_t> n = ParseDecimal(line.substr(kDuplicateHead.size()));
      check.Check(n && *n >= 1 && *n <= inputLines, "console: a duplicate label on an input line that does not exist");
      check.Check(readDiagnostics.empty(), "console: a duplicate label after reading stopped");
      if (n) {
        check.Check(*n >= lastDuplicateLine, "console: duplicate labels out of input order");
        lastDuplicateLine = *n;
      }
      ++duplicates;
      continue;
    }
    const std::optional<Diagnostic> d = ParseDiagnostic(line);
    if (check.Check(d && (d->type == kMaxLineNumber || d->type == kMaxLines),
                    "console: an unexpected line while reading")) {
      readDiagnostics.push_back(*d);
    }
  }
  check.Check(readDiagnostics.size() <= 1, "console: reading went on after a limit");
  const bool stoppedEarly = !readDiagnostics.empty();

  std::vector<Diagnostic> writeDiagnostics;
  for (std::string_view line : console.writing) {
    const std::optional<Diagnostic> d = ParseDiagnostic(line);
    if (check.Check(d && (d->type == kLabelNotFound || d->type == kNoLabel || d->type == kMaxChars),
                    "console: an unexpected line while writing")) {
      writeDiagnostics.push_back(*d);
    }
  }

  // The blocks and their diagnostics.
  // Under -W a line left empty is a record numbered 0 that is not counted as a statement.
  // A statement whose text a marker emptied carries the NoLabel diagnostic, so even with
  // -N0 it is not taken for such a record.
  const auto isUncounted = [&](const Block& b) {
    return !(options & OptCompactSpace) && b.text.empty() && b.number == 0 && b.diagnostics.empty();
  };
  const std::size_t uncounted = static_cast<std::size_t>(std::count_if(blocks.begin(), blocks.end(), isUncounted));
  const std::size_t counted = blocks.size() - uncounted;
  check.Check(counted <= 601, "output: more than 601 statements");
  // With -N or -I every statement takes the next number of the sequence, and the first
  // one above 30000 ends the reading.
  const bool autoNumbered = (options & OptAutoNumber) != 0;
  const auto sequenceNumber = [&](std::size_t k) {
    return std::int64_t{settings.startNumber} + static_cast<std::int64_t>(k) * settings.step;
  };
  std::size_t countedSoFar = 0;
  std::uint64_t lastDiagnosedLine = 0;
  bool maxLinesSeen = false;
  std::uint64_t fileDiagnostics = 0;
  std::vector<Diagnostic> fileWriteDiagnostics;
  std::vector<Diagnostic> fileReadDiagnostics;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    const Block& block = blocks[b];
    fileDiagnostics += block.diagnostics.size();
    if (!isUncounted(block)) {
      if (autoNumbered) {
        check.Check(block.number == sequenceNumber(countedSoFar), "output: a number off the -N/-I sequence");
      }
      ++countedSoFar;
    }
    // Each record comes from an input line of its own, in input order.
    if (!block.diagnostics.empty()) {
      check.Check(block.diagnostics[0].inputLine > lastDiagnosedLine,
                  "output: diagnostics of two statements out of input order");
      lastDiagnosedLine = block.diagnostics[0].inputLine;
    }
    bool maxLineNumber = false;
    bool maxChars = false;
    for (std::size_t i = 0; i < block.diagnostics.size(); ++i) {
      const Diagnostic& d = block.diagnostics[i];
      check.Check(d.inputLine == block.diagnostics[0].inputLine, "output: diagnostics of one statement name two lines");
      check.Check(d.inputLine <= inputLines, "output: a diagnostic names an input line that does not exist");
      if (d.type == kMaxLineNumber || d.type == kMaxLines) {
        fileReadDiagnostics.push_back(d);
        check.Check(i == 0, "output: a reading diagnostic behind an output diagnostic");
      } else {
        fileWriteDiagnostics.push_back(d);
      }
      if (d.type == kMaxLineNumber) maxLineNumber = true;
      if (d.type == kMaxChars) {
        check.Check(!maxChars && i + 1 == block.diagnostics.size(), "output: the line-length diagnostic is not last");
        maxChars = true;
      }
      if (d.type == kMaxLines) {
        check.Check(b + 1 == blocks.size(), "output: a statement behind the 601st");
        maxLinesSeen = true;
      }
    }
    // Numbers never wrap: anything above the limit is reported, and -1 is left only
    // when reading stopped before the waiting statements were numbered.
    check.Check(block.number >= -1, "output: a negative statement number other than -1");
    check.Check(block.number != -1 || stoppedEarly, "output: an unnumbered statement after a complete read");
    check.Check((block.number > 30000) == maxLineNumber, "output: a number above 30000 and its diagnostic disagree");
    const std::size_t length = std::to_string(block.number).size() + 1 + block.text.size();
    check.Check((length > 160) == maxChars, "output: the line length and its diagnostic disagree");
  }
  check.Check(maxLinesSeen == (counted == 601), "output: the statement limit and its diagnostic disagree");
  check.Check(fileWriteDiagnostics == writeDiagnostics, "output and console: the writing diagnostics differ");
  check.Check(fileReadDiagnostics.size() <= readDiagnostics.size() &&
                  std::equal(fileReadDiagnostics.begin(), fileReadDiagnostics.end(), readDiagnostics.begin()),
              "output and console: the reading diagnostics differ");
  const std::uint64_t dropped = readDiagnostics.size() - std::min(readDiagnostics.size(), fileReadDiagnostics.size());
  if (dropped > 0) {
    check.Check(readDiagnostics[0].type == kMaxLineNumber, "console: a dropped statement without a number limit");
    check.Check(readDiagnostics[0].inputLine > lastDiagnosedLine && readDiagnostics[0].inputLine <= inputLines,
                "console: the dropped statement is not the last line read");
    if (autoNumbered) {
      check.Check(sequenceNumber(counted) > 30000, "console: a number limit below 30000 on the -N/-I sequence");
    }
  }
  check.Check(run.consoleOnlyErrors == duplicates + dropped,
              "document: the console-only errors are not the duplicates plus the dropped statement");

  check.Check(console.sizeMessage == (run.output.size() > 30000), "console: the size message is wrong");
  check.Check(console.total == fileDiagnostics + (console.sizeMessage ? 1 : 0),
              "console: the total is not the diagnostics in the file plus the size error");
  check.Check(run.errorTotal == console.total, "document: the error total differs from the one printed");
  return blocks;
}

// The console of a run with its size message taken out.
inline std::string WithoutSizeMessage(std::string_view console) {
  std::string out;
  for (std::string_view line : SplitLines(console)) {
    if (line == kSizeMessage) continue;
    if (line.substr(0, kTotalHead.size()) == kTotalHead) break;
    out.append(line).push_back('\n');
  }
  return out;
}

// Checks a scrambled run against the plain run of the same input and options.
inline void CheckScrambledRun(const MemoryRun& scrambled, const MemoryRun& plain, const std::vector<Block>& blocks,
                              Checker& check) {
  check.Check(WithoutSizeMessage(scrambled.console) == WithoutSizeMessage(plain.console),
              "scrambled: the console differs from the plain run's");
  const Console console = ParseConsole(scrambled.console, check);
  const bool plainOversize = plain.output.size() > 30000;
  check.Check(console.sizeMessage == (scrambled.output.size() > 30000), "scrambled: the size message is wrong");
  check.Check(scrambled.errorTotal == console.total, "scrambled: the error total differs from the one printed");
  check.Check(scrambled.consoleOnlyErrors == plain.consoleOnlyErrors,
              "scrambled: the console-only errors differ from the plain run's");
  check.Check(console.total + (plainOversize ? 1 : 0) == plain.errorTotal + (console.sizeMessage ? 1 : 0),
              "scrambled: the total differs from the plain run's beyond the size error");

  // What is fed through the transform: each block up to its first byte 0xFF.
  std::string fed;
  for (const Block& block : blocks) fed.append(block.bytes.substr(0, block.bytes.find('\xff')));
  const std::size_t t = fed.size();
  const std::string_view file = scrambled.output;
  const std::size_t wantSize = t <= 300 ? 1024 : t <= 1015 ? 1025 : t + 8;
  if (!check.Check(file.size() == wantSize, "scrambled: the file size does not fit the text size")) return;
  for (std::size_t i = 300; i < 308; ++i) check.Check(file[i] != '\xff', "scrambled: a key byte 255");
  const auto marker = [](std::size_t size) { return size < 300 ? size : size == 300 ? 308 : size + 8; };
  if (t <= 1015) {
    for (std::size_t i = marker(t) + 1; i < file.size(); ++i) {
      if (i >= 300 && i < 308) continue;
      if (!check.Check(file[i] != '\xff', "scrambled: a fill byte 255")) break;
    }
  }

  // Where the text bytes and the end marker stand: the first 300 in front of the key,
  // the rest behind it, and the marker right behind the text (behind the key when the
  // text fills the 300 bytes exactly).
  std::vector<std::size_t> positions;
  for (std::size_t n = 0; n < t; ++n) positions.push_back(n < kKeyOffset ? n : n + kKeySize);
  if (t <= 1015) positions.push_back(marker(t));
  std::string wantPlain = fed;
  if (t <= 1015) wantPlain.push_back(static_cast<char>(kEndMarker));
  check.Check(UndoTransform(file, positions) == wantPlain, "scrambled: undoing the transform does not give the text");

  const UnscrambleResult undone = UnscrambleFile(file);
  check.Check(undone.hasKey, "scrambled: no key found");
  const std::size_t endOfText = fed.find('\x03');
  if (endOfText != std::string::npos && file.size() <= kScrambledFileSize + 1) {
    // In a file short enough to end at a marker, a byte 3 in the text reads as that marker.
    check.Check(undone.sawEndMarker && undone.plain == fed.substr(0, endOfText),
                "scrambled: undoing it does not give the text up to its byte 3");
  } else {
    check.Check(undone.plain == fed, "scrambled: undoing it does not give the plain output");
    check.Check(undone.sawEndMarker == (t <= 1015), "scrambled: the end marker is missing or out of place");
  }
}

// Where two texts first differ, for the message.
inline std::string FirstDifference(std::string_view what, std::string_view got, std::string_view want) {
  std::size_t at = 0;
  while (at < got.size() && at < want.size() && got[at] == want[at]) ++at;
  return std::string(what) + " differs from the rules' at byte " + std::to_string(at) + " (" +
         std::to_string(got.size()) + " bytes, the rules give " + std::to_string(want.size()) + ")";
}

inline void CheckAgainstModel(const MemoryRun& run, const RunSettings& settings, std::string_view input,
                              Checker& check) {
  const rules::Run want = rules::PlainRun(settings, input);
  if (run.output != want.output) check.Fail(FirstDifference("model: the output", run.output, want.output));
  if (run.console != want.console) check.Fail(FirstDifference("model: the console", run.console, want.console));
  check.Check(run.errorTotal == want.errorTotal, "model: the error total differs from the rules'");
  check.Check(run.consoleOnlyErrors == want.consoleOnlyErrors, "model: the console-only errors differ from the rules'");
}

// The warning check of --warn passes every report on and changes nothing, and every
// warning and diagnostic it places lies inside the input: on one of its lines (as the
// reader counts them), at a column from 1 to one behind the line's end.
inline void CheckWarningRun(const MemoryRun& plain, const RunSettings& settings, const std::string& input,
                            Checker& check) {
  std::ostringstream console;
  std::ostringstream output;
  VelBasicDocument document(settings.options, settings.startNumber, settings.step);
  document.clock = [] { return std::uint64_t{1767225600}; };
  ConsoleReporter reporter(console);
  WarningCheck warnings(reporter, document);
  std::istringstream in(input);
  RunPasses(document, in, output, warnings);
  check.Check(console.str() == plain.console, "warnings: the console is not the one of a run without them");
  check.Check(output.str() == plain.output, "warnings: the output is not the one of a run without them");

  std::vector<std::size_t> lengths;  // of each input line, carriage returns dropped
  std::size_t length = 0;
  for (const char c : input.substr(0, input.find('\x1a'))) {
    if (c == '\n') {
      lengths.push_back(length);
      length = 0;
    } else if (c != '\r') {
      ++length;
    }
  }
  lengths.push_back(length);
  const auto inside = [&](std::uint64_t line, std::size_t column) {
    return line >= 1 && line <= lengths.size() && column >= 1 && column <= lengths[line - 1] + 1;
  };
  for (const Warning& w : warnings.Warnings()) {
    if (!check.Check(inside(w.inputLine, w.column), "warnings: a warning placed outside the input")) return;
  }
  // A check that shows only some warnings and no diagnostic, as the command line does
  // without --warn, keeps less, but finds each warning it shows where the full one does.
  const std::array<bool, kWarningKinds>& off = settings.extras.warningOff;
  std::vector<Warning> wanted;
  for (const Warning& w : warnings.Warnings()) {
    if (!off[static_cast<std::size_t>(w.kind)]) wanted.push_back(w);
  }
  std::ostringstream shownConsole;
  std::ostringstream shownOutput;
  VelBasicDocument shownDocument(settings.options, settings.startNumber, settings.step);
  shownDocument.clock = document.clock;
  ConsoleReporter shownReporter(shownConsole);
  WarningCheck shown(shownReporter, shownDocument, WarningsShown{off, false});
  std::istringstream shownIn(input);
  RunPasses(shownDocument, shownIn, shownOutput, shown);
  std::vector<Warning> found;
  for (const Warning& w : shown.Warnings()) {
    if (!off[static_cast<std::size_t>(w.kind)]) found.push_back(w);
  }
  check.Check(found == wanted, "warnings: a check that shows some warnings finds other ones than the full check");
  check.Check(shownOutput.str() == plain.output, "warnings: the output of a check that shows some is another");
  for (const LocatedDiagnostic& d : warnings.Diagnostics()) {
    const bool sizeMessage = d.inputLine == 0 && d.text == "Maximum Output File Size Reached(30000 Bytes)";
    if (!check.Check(sizeMessage || inside(d.inputLine, d.column), "warnings: a diagnostic placed outside the input")) {
      return;
    }
  }
}

// The same input with directives read: a program without a line that begins with `#`
// gives the console and output of the run without them, and every place of a finding or
// a directive error lies inside the file it names.
inline void CheckDirectiveRun(const MemoryRun& plain, const RunSettings& settings, const std::string& input,
                              Checker& check) {
  const std::string text = input.substr(0, input.find('\x1a'));
  bool anyDirective = false;
  std::vector<std::size_t> lengths;  // of each input line, carriage returns dropped
  std::size_t length = 0;
  bool lineStart = true;
  for (const char c : text) {
    if (lineStart && c == '#') anyDirective = true;
    if (c != ' ' && c != '\t' && c != '\r') lineStart = false;
    if (c == '\n') {
      lengths.push_back(length);
      length = 0;
      lineStart = true;
    } else if (c != '\r') {
      ++length;
    }
  }
  lengths.push_back(length);

  std::ostringstream console;
  std::ostringstream output;
  VelBasicDocument document(settings.options, settings.startNumber, settings.step);
  document.clock = [] { return std::uint64_t{1767225600}; };
  SelfIncluding sources(input);
  document.directives.on = true;
  // Names from the command line only where directives stand too: without them the run
  // must be the plain one.
  if (anyDirective) document.directives.defines = {{"FUZZ", "GOTO 10"}, {"A", ""}};
  document.directives.provider = &sources;
  document.sources[0].path = "in.bas";
  ConsoleReporter reporter(console);
  std::array<bool, kWarningKinds> noneOff{};
  WarningCheck warnings(reporter, document, WarningsShown{noneOff, true});
  std::istringstream in(input);
  RunPasses(document, in, output, warnings);

  // Every file of the run has the input's lines.
  const auto inside = [&](std::uint32_t file, std::uint64_t line, std::size_t column) {
    return file < document.sources.size() && line >= 1 && line <= lengths.size() && column >= 1 &&
           column <= lengths[line - 1] + 1;
  };
  if (!anyDirective) {
    check.Check(console.str() == plain.console, "directives: the console of a program without them changed");
    check.Check(output.str() == plain.output, "directives: the output of a program without them changed");
  }
  for (const Warning& w : warnings.Warnings()) {
    if (!check.Check(inside(w.file, w.inputLine, w.column), "directives: a warning placed outside its file")) return;
  }
  for (const LocatedDiagnostic& d : warnings.Diagnostics()) {
    const bool sizeMessage = d.inputLine == 0;
    if (!check.Check(sizeMessage || inside(d.file, d.inputLine, d.column),
                     "directives: a diagnostic placed outside its file")) {
      return;
    }
  }
  for (const ConsoleReporter::DirectiveError& e : reporter.DirectiveErrors()) {
    if (!check.Check(inside(e.at.file, e.at.line, e.at.column),
                     "directives: a directive error placed outside its file"))
      return;
    // Its stretch ends on its line: at its last byte.
    if (!check.Check(e.length == 0 || inside(e.at.file, e.at.line, e.at.column + e.length - 1),
                     "directives: a directive error stretches beyond its line"))
      return;
  }
}

// Runs one fuzz input and answers what went wrong; empty when every rule holds.
inline std::string CheckFuzzInput(std::string_view data) {
  const FuzzCase c = DecodeFuzzInput(data);
  const std::optional<RunSettings> settings = ParseCommandLine(c.args);
  if (!settings) return "command line: valid options were refused";
  Checker check;
  check.Check(settings->startNumber == rules::Saturated(c.startNumber) && settings->step == rules::Saturated(c.step),
              "command line: the start or the step is not the number given, cut at 32767");
  check.Check(settings->extras.warningOff == c.warningOff, "command line: the warning switches were not read as given");
  RunSettings plainSettings = *settings;
  plainSettings.options = static_cast<std::uint16_t>(plainSettings.options & ~OptScramble);
  const MemoryRun plain = RunDocument(plainSettings, c.input);
  const std::vector<Block> blocks = CheckPlainRun(plain, c.input, plainSettings, check);
  CheckAgainstModel(plain, plainSettings, c.input, check);
  CheckWarningRun(plain, plainSettings, c.input, check);
  CheckDirectiveRun(plain, plainSettings, c.input, check);
  // The same input under --all-targets, which replaces more labels and nothing else.
  RunSettings allTargets = plainSettings;
  allTargets.options = static_cast<std::uint16_t>(allTargets.options | OptAllTargets);
  const MemoryRun everyTarget = RunDocument(allTargets, c.input);
  CheckPlainRun(everyTarget, c.input, allTargets, check);
  CheckAgainstModel(everyTarget, allTargets, c.input, check);
  CheckWarningRun(everyTarget, allTargets, c.input, check);
  if (check.problems().empty() && (settings->options & OptScramble)) {
    const MemoryRun scrambled = RunDocument(*settings, c.input);
    CheckScrambledRun(scrambled, plain, blocks, check);
  }
  return check.problems();
}

}  // namespace velprep::fuzzing
