// The one way from a place in a statement's text back to the input: the input lines as
// the read pass read them, and the edits the replacements made to the statement being
// written. A place in the text a keyword's replacement found is led back to the read
// pass's text (the edits of the keywords before it undone), and from there to its column
// in the input line (the label at the front passed over, compaction undone). The core
// fills every diagnostic's, label's and reference's place through it; a front end that
// has only an offset may ask it too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "model/reporter.h"
#include "model/source_location.h"

namespace velprep {

class VelBasicLine;

// A defined name (#define) written into a statement: where its text stands in the line
// as the replacement left it, and where the name stood in the line as read. Both count
// from 0 in the whole line, its label included.
struct DefinedEdit {
  std::size_t at;
  std::size_t length;
  std::size_t nameAt;
  std::size_t nameLength;
};

// Leads places in the statement text made from one input line back to 1-based columns of
// that line: the label at the front is passed over, and with `compacted` the tokens of the
// text are found again among the tokens of the line. An offset behind the text gives the
// column behind the line's statement. Offsets asked for in increasing order are found in
// one walk over the line, however many there are.
class InputColumns {
 public:
  InputColumns(std::string_view inputLine, bool compacted);
  std::size_t Column(std::size_t offset);
  // The offset the walk has reached: one at or behind it is found without walking again.
  std::size_t WalkedTo() const { return tokenOffset_; }

 private:
  void Restart();
  void NextToken();

  std::string_view rest_;  // the line behind its label
  std::size_t restBegin_;
  bool compacted_;
  std::size_t scanFrom_ = 0;  // in `rest_`
  bool haveToken_ = false;    // [tokenBegin_, tokenEnd_) of `rest_` is the current token
  std::size_t tokenBegin_ = 0;
  std::size_t tokenEnd_ = 0;
  bool lastToken_ = false;       // the scan ran into the end of the line
  std::size_t tokenOffset_ = 0;  // where the current token begins in the statement text
  std::size_t lastEnd_ = 0;      // behind the last token passed
};

// The column of one offset, as InputColumns gives it.
std::size_t InputColumn(std::string_view inputLine, std::size_t offset, bool compacted);

// The 1-based column where the label at the front of `inputLine` begins (behind the
// blanks in front of it); 1 when there is none.
std::size_t LabelColumn(std::string_view inputLine);

// What a statement as read (behind its label) may give the warnings that are on without
// options, as bits: a target that BASIC reads as a line number (THEN, ELSE, RESTORE,
// RESUME, RUN, GO TO or GO SUB in two words, an ON ... GOTO list), and GOTO, GOSUB or XX
// where they are not replaced as meant (run into a word, in a string, with `remarksKept`
// in a remark). Compacting the white space leaves every word of the statement, and every
// byte beside one, as they stand, so a statement without a bit gives none of those
// warnings. Either bit may be set for a statement that gives none.
inline constexpr unsigned kMayHoldTarget = 1;
inline constexpr unsigned kMayHoldMisplaced = 2;
unsigned LineFindings(std::string_view line, bool remarksKept);

// A 1-based column of `line` that points inside a UTF-8 character, led back to the
// character's first byte; any other column as it is.
std::size_t CharacterStart(std::string_view line, std::size_t column);

class SourcePlaces {
 public:
  // Keeps nothing and places nothing until switched on: a run whose reporter wants no
  // places pays nothing for them. `compacted`: the statements' white space is compacted.
  // `everyLine` false keeps only the lines that LineFindings says may give a warning
  // (`remarksKept`: the remarks stay in the statements), and places nothing in the
  // others: their statements are neither kept as read nor followed through their edits.
  void Start(bool compacted, bool everyLine = true, bool remarksKept = false);
  bool On() const { return on_; }
  // Whether the input line of `statement` is kept, so that places in it can be found.
  bool Keeps(const VelBasicLine& statement) const {
    if (everyLine_) return true;
    if (keepsAsked_ != &statement) AskKeeps(statement);
    return keepsAnswer_;
  }
  // Whether the input line of `statement` is kept and may hold a target that BASIC reads
  // as a line number; every line when every line is kept.
  bool MayHoldTarget(const VelBasicLine& statement) const;

  // The read pass: input line `LineCount() + 1`, as read (carriage returns dropped).
  void AddLine(std::string_view line) { AddLine(line, 0, lineCount_ + 1); }
  // The same for line `lineInFile` of source `file`, in the order the program's lines
  // are read (an included file's lines stand between two lines of the file including it).
  void AddLine(std::string_view line, std::uint32_t file, std::uint64_t lineInFile) {
    AddLine(line, file, lineInFile, 0);
  }
  // The same for a line whose statement begins at `statementAt`, behind its label: only
  // the statement decides whether the line is kept, and a label alone keeps none.
  void AddLine(std::string_view line, std::uint32_t file, std::uint64_t lineInFile, std::size_t statementAt) {
    if (!on_) return;
    ++lineCount_;
    if ((!stretches_.empty() || file != 0 || lineInFile != lineCount_) && !ContinueStretch(file, lineInFile)) {
      AddStretch(file, lineInFile);
    }
    if (everyLine_ || statementAt < line.size()) Keep(line, statementAt);
  }
  // The lines added, of every file.
  std::uint64_t LineCount() const { return lineCount_; }
  // Line `line` (from 1) of source `file` as read; empty for a line not kept.
  std::string_view Line(std::uint64_t line, std::uint32_t file = 0) const;

  // The read pass, right after the line was added: defined names were replaced in
  // `statement`, whose line `read` reads `replaced` with the replacements. Its places are
  // then found in that line and led back to the line as read; a place inside a name's
  // text is the name's place. The line is kept even where it would not be, since the
  // names may have brought a reference into it.
  void Defined(const VelBasicLine& statement, std::string_view read, std::string replaced,
               std::vector<DefinedEdit> edits);

  // The write pass: `statement`'s text is about to change for the first time, or again.
  // The first time it is kept as the read pass left it, for ReadText; the statement kept
  // before is let go.
  void BeforeChange(const VelBasicLine& statement);
  // The text of `statement` as the read pass left it: the one kept by BeforeChange, or the
  // statement's own while it has not changed. A statement written before the last one
  // that changed has its output text there instead: ask during its replacements.
  std::string_view ReadText(const VelBasicLine& statement) const;

  // The write pass: a replacement of `keyword` in `statement` wrote `newLength` digits in
  // place of the `oldLength` bytes of a label at `at`, in the text as that keyword's
  // replacement found it. Replacements are told in text order, statement by statement.
  void Replaced(const VelBasicLine& statement, ReferenceKeyword keyword, std::size_t at, std::size_t oldLength,
                std::size_t newLength);
  // An offset in `statement`'s text as the replacement of `keyword` found it, in the
  // text as the read pass left it. Inside a number written for a label: the label's place.
  std::size_t ToReadText(const VelBasicLine& statement, std::size_t offset, ReferenceKeyword keyword) const;

  // Where an offset of the read pass's text of `statement` stands in the input.
  SourceLocation Locate(const VelBasicLine& statement, std::size_t readOffset) const;
  // The same for an offset in the text as the replacement of `keyword` found it.
  SourceLocation LocateWritten(const VelBasicLine& statement, std::size_t offset, ReferenceKeyword keyword) const {
    return Locate(statement, ToReadText(statement, offset, keyword));
  }
  // The place of a 0-based column of an input line (a label's).
  SourceLocation At(std::uint64_t line, std::size_t column0, std::uint32_t file = 0) const;
  // From `begin` over the run of label characters there (empty when there is none).
  SourceRange WordRange(SourceLocation begin) const;
  // From `begin` over `length` bytes, kept inside the line.
  SourceRange Span(SourceLocation begin, std::size_t length) const;
  // From `begin` to the end of its line.
  SourceRange ToLineEnd(SourceLocation begin) const;

  // Fills the places of a diagnostic raised on `statement` from its offsets.
  void Place(const VelBasicLine& statement, Diagnostic& diagnostic) const;

 private:
  // Labels replaced by numbers in one of the replacements of the current statement: a run
  // of `count` edits of the same lengths, `step` bytes apart, so that a line that names
  // one label millions of times keeps a few runs instead of millions of edits.
  struct EditRun {
    std::size_t at;    // where the first label stood in the text as that replacement found it
    std::size_t step;  // from one label to the next; 0 while the run holds one
    std::size_t count;
    std::size_t oldLength;
    std::size_t newLength;
    std::int64_t movedBefore;  // how far the edits before the first moved the text behind them
  };

  // A stretch of lines that follow each other in one file: `count` lines from
  // `firstLine`, added as the lines from `firstAdded` (from 1) on.
  struct FileStretch {
    std::uint64_t firstLine;
    std::uint64_t firstAdded;
    std::uint64_t count;
  };
  // Which line added line `line` of `file` was; 0 for none.
  std::uint64_t AddedIndex(std::uint32_t file, std::uint64_t line) const;
  struct DefinedLine {
    std::string replaced;
    std::vector<DefinedEdit> edits;
  };

  // Notes where line `lineInFile` of `file`, the line just added, stands.
  void AddStretch(std::uint32_t file, std::uint64_t lineInFile);
  // The line just added follows the one before it in the same file, the last stretch's
  // file: that stretch grows by it. False for any other line, which AddStretch places.
  bool ContinueStretch(std::uint32_t file, std::uint64_t lineInFile) {
    if (file != lastFile_ || file >= stretches_.size() || stretches_[file].empty()) return false;
    FileStretch& last = stretches_[file].back();
    if (last.firstLine + last.count != lineInFile || last.firstAdded + last.count != lineCount_) return false;
    ++last.count;
    return true;
  }
  // Keeps the line just added, or without `everyLine_` only when its statement, from
  // `statementAt` on, may give a warning.
  void Keep(std::string_view line, std::size_t statementAt);
  void AskKeeps(const VelBasicLine& statement) const;
  // Where added line `line` stands among the lines kept, when it is kept.
  std::optional<std::size_t> KeptIndex(std::uint64_t line) const;

  bool on_ = false;
  bool compacted_ = false;
  bool everyLine_ = true;
  bool remarksKept_ = false;
  std::uint64_t lineCount_ = 0;
  std::string text_;                      // every line kept, one after the other
  std::vector<std::size_t> starts_;       // where each line kept begins in `text_`, and the end
  std::vector<std::uint64_t> keptLines_;  // without `everyLine_`: the numbers of the lines kept
  std::vector<bool> targetLines_;         // and for each, whether it may hold a target
  // The statement Keeps was asked about last, and the answer (a cache only).
  mutable std::size_t keptNear_ = 0;  // where KeptIndex found the line asked last (a cache only)
  mutable const VelBasicLine* keepsAsked_ = nullptr;
  mutable bool keepsAnswer_ = false;
  // The stretches of each source, in the order added; while every line is of source 0
  // and follows the one before, there are none and a line's number is its index.
  std::vector<std::vector<FileStretch>> stretches_;
  std::uint32_t lastFile_ = 0;
  std::unordered_map<const VelBasicLine*, DefinedLine> defined_;
  const VelBasicLine* editsOf_ = nullptr;
  const VelBasicLine* keptOf_ = nullptr;  // the statement whose read text `kept_` holds
  std::string kept_;
  // By replacement, in the order they run: the places that take a line number
  // (--all-targets), GOTO and GOSUB; the marker's edits move nothing asked for.
  std::vector<EditRun> edits_[3];
  // The line whose columns were asked last, kept for its next offsets (a cache only).
  mutable std::uint64_t columnsLine_ = 0;
  mutable std::uint32_t columnsFile_ = 0;
  mutable std::optional<InputColumns> columns_;
  mutable std::optional<InputColumns> otherColumns_;
};

}  // namespace velprep
