// The document of one run. The read pass (ReadSource) turns the input into numbered
// statement lines and a label table; the write pass (WriteOutput) replaces label
// references by line numbers, assembles each line and writes the output file, plain or
// scrambled, then reports the error total. Both report through the Reporter they are
// given; everything else of the run, the scrambler included, belongs to the document, so
// documents in one process, in one thread or in many, never see each other.
//
// The document owns everything of the run: `lines` owns every line, `labels` owns every
// label-table entry and its label, and an entry only points at its line, so the label
// table is emptied before any line goes. All comparison, search and hashing of text
// ignores letter case.
#pragma once

#include <array>
#include <cstdint>
#include <istream>
#include <memory>
#include <ostream>
#include <string_view>
#include <vector>

#include "model/label_table.h"
#include "model/line.h"
#include "model/reporter.h"
#include "model/source_files.h"
#include "model/source_places.h"
#include "model/token.h"
#include "read/included_sources.h"
#include "read/program_lines.h"
#include "scramble/random.h"
#include "scramble/scrambler.h"

namespace velprep {

// Option bits of a run.
enum : std::uint16_t {
  OptDropRem = 1,       // REM statements are removed (cleared by -R)
  OptCompactSpace = 2,  // statement text is compacted, empty lines dropped (cleared by -W)
  OptAutoNumber = 4,    // every statement gets an automatic number (-N, -I)
  OptScramble = 8,      // the output file is scrambled (-E)
  OptAllTargets = 16,   // every place that takes a line number is replaced (--all-targets)
};
inline constexpr std::uint16_t kDefaultOptions = OptDropRem | OptCompactSpace;
inline constexpr std::int16_t kDefaultStartNumber = 100;
inline constexpr std::int16_t kDefaultStep = 10;

// The numbering of the statements as the read pass hands it out: the next automatic
// number, the step, and which way of numbering is in force.
struct StatementNumbering {
  std::int16_t next;
  std::int16_t step;
  // Every statement takes the next automatic number: -N or -I was given, or the first
  // statement carried no written number.
  bool automatic = false;
  // The first statement carried a written number: one without a number waits for it
  // until the end of the input.
  bool written = false;
};

class VelBasicDocument {
 public:
  VelBasicDocument(std::uint16_t options, std::int16_t startNumber, std::int16_t step);
  ~VelBasicDocument();
  VelBasicDocument(const VelBasicDocument&) = delete;
  VelBasicDocument& operator=(const VelBasicDocument&) = delete;

  // Read pass: reads the input as DOS text into `lines` and `labels`. Reports numbers
  // above 30000 and the 601st statement (both stop reading), duplicate labels, and each
  // label as it is bound. A read error stops it with `readError` set.
  void ReadSource(std::istream& input, Reporter& reporter);

  // Takes the label off the front of a source line into `label`, which is emptied first
  // and stays empty when there is none; answers where the label began in the line.
  std::size_t TakeLabel(VelBasicString& text, VelBasicLabel& label);
  // The same for a line whose label ScanLabel has found already at `span`.
  std::size_t TakeLabel(VelBasicString& text, VelBasicLabel& label, const LabelSpan& span);

  // Answers the number for the next statement, which carries `label`: the written number
  // (which then decides the numbers after it), the next automatic number, or -1 when the
  // statement waits for a number. Advances the numbering.
  std::int16_t NumberStatement(const VelBasicLabel& label);
  // Answers the next automatic number and advances the sequence by the numbering's step.
  std::int16_t GetAutoNumber();
  // The same, advancing it by `step`.
  std::int16_t TakeNextNumber(std::int16_t step);

  // Write pass: writes every line to `out`, then reports an oversized output and the
  // error total.
  void WriteOutput(std::ostream& out, Reporter& reporter);
  // Replaces the label after each occurrence of `keyword` ("GOTO", "GOSUB", or the
  // marker "XX", which is deleted) by the number of the line it names, and reports each
  // replacement. Raises NoLabel and LabelNotFound on the line.
  void ReplaceReferences(const VelBasicString& keyword, VelBasicLine& line, Reporter& reporter);
  // The same with the keyword's search set up before: the write pass sets up each of
  // its three keywords once for all its lines.
  struct KeywordSearch {
    explicit KeywordSearch(std::string_view keyword);
    std::string_view word;  // must outlive the search
    ReferenceKeyword kind;
    TextSearcher searcher;
  };
  void ReplaceReferences(const KeywordSearch& keyword, VelBasicLine& line, Reporter& reporter);
  // Under OptAllTargets, before the keywords: replaces each defined label that stands
  // alone where BASIC expects a line number (FindLineNumberPlaces) and reports it.
  void ReplaceLineNumberPlaces(VelBasicLine& line, Reporter& reporter);

  // Seeds the generator from the clock and draws the scrambler's 8 key bytes.
  void DrawKey();

  // The scrambling of this run's output file.
  Scrambler scrambler;
  BasicLabelTable labels;
  // The input lines as read and the way from a statement's offsets back to them, kept
  // while the passes run for a reporter that wants events.
  SourcePlaces places;
  std::vector<std::unique_ptr<VelBasicLine>> lines;
  // The sources the read pass read (see source_files.h): the input first, then each
  // included file as it is read. A front end may name the input (sources[0].path)
  // before the read pass; its size and hash are filled while directives are read.
  std::vector<SourceFile> sources{SourceFile{}};
  // Whether the read pass reads directives, and from where (included_sources.h).
  DirectiveSettings directives;
  // The names defined during the read pass, for the warnings about them.
  std::vector<DefinedName> definedNames;
  // The run's option bits, as given.
  const std::uint16_t options;
  StatementNumbering numbering;
  // Input lines read so far; while a line is handled, its 1-based number.
  std::uint64_t inputLineNumber = 0;

  // What the run reported, for the exit status: the total of the write pass, and errors
  // that reached the console only (duplicate labels, a record the reader dropped).
  std::uint64_t errorTotal = 0;
  std::uint64_t consoleOnlyErrors = 0;
  // Directive errors (an #include not found, an #endif without its #ifdef, ...): not in
  // the console's total, but the run is not clean.
  std::uint64_t directiveErrors = 0;
  // True when the read pass stopped at a read error: the input was not read whole.
  bool readError = false;

  // The clock that seeds the generator; tests replace it.
  Clock clock = SystemClockSeconds;
  RandomGenerator random;

 private:
  void CloseScrambledOutput(std::ostream& out);
};

// Both passes of a run on `document`, as every front end makes them: the read pass over
// `input`, then, whatever it reported, the write pass into `output`, each announced to
// `reporter` as it starts and ends. Answers false, without a write pass, when the input
// could not be read to its end.
bool RunPasses(VelBasicDocument& document, std::istream& input, std::ostream& output, Reporter& reporter);

}  // namespace velprep
