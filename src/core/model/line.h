// Statement lines: a statement's number, its text and the diagnostics raised on it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "model/reporter.h"
#include "text/vel_string.h"

namespace velprep {

class SourcePlaces;

// The limits that protect the target.
inline constexpr std::int16_t kMaxLineNumber = 30000;
inline constexpr std::size_t kMaxCharsPerLine = 160;
inline constexpr std::uint16_t kMaxOutputLines = 600;
inline constexpr std::uint64_t kMaxOutputBytes = 30000;

// The diagnostics raised on one line, in the order raised. A line may raise a million of
// them, mostly one kind naming one input line, so they are kept as runs of one kind and
// input line, and a text is made when it is asked for.
class DiagnosticList {
 public:
  // Records `count` diagnostics of `kind` (one of the five line diagnostics) naming input
  // line `inputLineNumber`.
  void Add(DiagnosticKind kind, std::uint64_t inputLineNumber, std::size_t count = 1);

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::string operator[](std::size_t i) const;
  // The bytes WriteTo writes with `fileSuffixSize` bytes of suffix.
  std::uint64_t WrittenSize(std::size_t fileSuffixSize) const;
  // Writes every text, `fileSuffix` (" in PATH" for a statement of an included file)
  // and a line feed to `out`.
  void WriteTo(std::ostream& out, std::string_view fileSuffix = {}) const;

 private:
  // The diagnostics from `first` on are of `kind` and name `inputLineNumber`, up to the
  // next run.
  struct Run {
    std::size_t first;
    std::uint64_t inputLineNumber;
    DiagnosticKind kind;
  };
  std::size_t EndOf(std::size_t run) const { return run + 1 < runs_.size() ? runs_[run + 1].first : size_; }

  std::vector<Run> runs_;
  std::size_t size_ = 0;
};

// A statement: its number, its text and its diagnostics.
class VelBasicLine {
 public:
  VelBasicLine(std::int16_t number, VelBasicString text, std::uint64_t inputLineNumber);

  VelBasicString& text() { return text_; }
  const VelBasicString& text() const { return text_; }

  // Records a diagnostic of `kind` on this line, naming its input line, and hands it to
  // `reporter`. With `places`, its place in the input is filled in first.
  void SetError(DiagnosticKind kind, Reporter& reporter, SourcePlaces* places = nullptr);
  // The same for a diagnostic whose kind is one of the five line diagnostics and that
  // carries more (the label, the keyword and their places); its input line and statement
  // are filled in here.
  void SetError(Diagnostic diagnostic, Reporter& reporter, SourcePlaces* places = nullptr);
  // Records `count` refused references of `kind` in a row (a label not found, or none
  // after the keyword) after `keyword` and hands them to `reporter` at once, unplaced and without their
  // labels, for a reporter that does not want each of them (Reporter::WantsEachRefusalIn).
  void SetErrors(DiagnosticKind kind, ReferenceKeyword keyword, std::uint64_t count, Reporter& reporter);

  // Writes the statement's output block to `out`: number, blank, text, carriage return
  // and line feed, then each diagnostic and a line feed. Raises MaxCharsPerLine first
  // when the number, the blank and the text pass 160 characters. The text stays as it is.
  // `fileSuffix` ends each diagnostic's text: " in PATH" for a statement of an included
  // file, as the console shows it.
  void WriteBlock(std::ostream& out, Reporter& reporter, SourcePlaces* places = nullptr,
                  std::string_view fileSuffix = {});

  // -1: the statement waits for its number until the end of the read pass.
  // 0: a record made without text.
  std::int16_t number;
  // The file it came from: an index into the document's `sources` (0 is the input). It
  // stands beside the number, so that the two fill one word of the record.
  std::uint32_t file = 0;
  // 1-based number of the input line the statement came from, counted in its file.
  std::uint64_t inputLineNumber;
  // How many output lines the record gives: more than 1 only for a record without text
  // that stands for a run of empty input lines kept as they are (-W), from
  // `inputLineNumber` on. A million empty lines are then one record, not a million.
  std::uint64_t lineCount = 1;
  // The diagnostics, in the order raised.
  DiagnosticList errors;

 private:
  VelBasicString text_;
};

// A statement line whose text is compacted as it is made: runs of white space shrink
// to one blank, quoted text excepted.
class VelBasicCompressedLine : public VelBasicLine {
 public:
  VelBasicCompressedLine(std::int16_t number, VelBasicString text, std::uint64_t inputLineNumber);

  void CompressLine();
};

}  // namespace velprep
