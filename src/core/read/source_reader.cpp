// The read pass: turns the input file into numbered statement lines. Labels wait in a
// queue until the next statement with text arrives and are then bound to it; REM
// statements are dropped; statements that must wait for a number are numbered when the
// input is exhausted.
#include <algorithm>
#include <deque>
#include <utility>
#include <vector>

#include "model/document.h"
#include "read/program_lines.h"
#include "text/char_class.h"

namespace velprep {
namespace {

// Cuts the line at a REM token, with the white space in front of it, and strips the
// blanks left at its end. REM inside a longer token (REMARK, a quoted text) is no REM.
void DropRemStatement(VelBasicString& line) {
  const std::string_view text = line.view();
  std::size_t pos = 0;
  for (;;) {
    const TokenSpan token = ScanToken(text, pos);
    if (TextEquals(text.substr(token.begin, token.end - token.begin), "REM")) {
      line.str().erase(pos);
      line.StripTrailing(' ');
      return;
    }
    if (token.reachedEnd) return;
    pos = token.end;
  }
}

// Where a waiting label stands in the input: its file, its line, and its column from 0.
struct LabelPlace {
  std::uint32_t file;
  std::uint64_t line;
  std::size_t column;
};

}  // namespace

void VelBasicDocument::ReadSource(std::istream& input, Reporter& reporter) {
  ProgramLines source(*this, input, reporter);
  // Labels that wait for a statement are staged in the label table, oldest first: a
  // program may hold a million labels in a row, and the table then keeps their texts
  // where they already are. Staged labels are not found until they are bound.
  labels.DropStaged();
  std::deque<VelBasicLine*> deferredLines;  // lines numbered -1, owned by `lines`
  // Where each waiting label stands, oldest first, kept only for a reporter that wants
  // events: a program may hold a million labels in a row.
  const bool events = reporter.WantsEvents() && reporter.WantsEveryPlace();
  if (reporter.WantsEvents())
    places.Start((options & OptCompactSpace) != 0, reporter.WantsEveryPlace(), (options & OptDropRem) == 0);
  std::vector<LabelPlace> stagedPlaces;
  std::uint16_t statementCount = 0;
  VelBasicLabel label;
  VelBasicString line;
  bool stoppedEarly = false;
  std::vector<DefinedEdit> definedEdits;
  std::string lineRead;
  std::uint32_t file = 0;
  const TextSearcher remSearch("REM");

  while (source.Next(line.str())) {
    inputLineNumber = source.Line();
    file = source.File();
    const LabelSpan labelSpan = ScanLabel(line.view(), 0);
    // The statement begins behind the label and the one character that ends it.
    const std::size_t statementAt = labelSpan.begin == labelSpan.end ? 0 : std::min(labelSpan.end + 1, line.size());
    places.AddLine(line.view(), file, inputLineNumber, statementAt);
    if (statementAt == line.size() && labelSpan.begin != labelSpan.end && IsLetter(line[labelSpan.begin])) {
      // A name label alone on its line names the next statement, and the line gives
      // nothing else: most lines of a program of many labels take this way.
      labels.StageLabel(line.view().substr(labelSpan.begin, labelSpan.end - labelSpan.begin));
      if (events) stagedPlaces.push_back({file, inputLineNumber, labelSpan.begin});
      continue;
    }

    const std::size_t lineSize = line.size();
    // With names defined and places kept, the line as read, for the places of a statement
    // whose names are replaced.
    if (directives.on && places.On() && source.AnyDefined()) lineRead.assign(line.view());
    const std::size_t labelColumn = TakeLabel(line, label, labelSpan);
    // Defined names are replaced in the statement, its label taken off, before its
    // remark is dropped and its white space compacted.
    std::string replacedLine;  // with places: the line as read, its names replaced
    if (directives.on) {
      definedEdits.clear();
      const std::size_t cut = lineSize - line.size();
      if (source.ReplaceDefined(line.str(), 0, places.On() ? &definedEdits : nullptr) && places.On()) {
        replacedLine.assign(std::string_view(lineRead).substr(0, cut)).append(line.view());
        for (DefinedEdit& edit : definedEdits) {
          edit.at += cut;
          edit.nameAt += cut;
        }
      }
    }
    std::int16_t number = 0;
    if (!label.empty()) {
      const bool nameLabel = IsLetter(label[0]);
      labels.StageLabel(label.view());
      if (events) stagedPlaces.push_back({file, inputLineNumber, labelColumn});
      // A name label alone on its line names the next statement.
      if (nameLabel && line.empty()) continue;
    }
    if ((options & OptCompactSpace) && line.empty()) continue;
    if ((options & OptDropRem) && remSearch.Find(line.view(), 0) != std::string_view::npos) {
      DropRemStatement(line);
      if (line.empty()) continue;
    }
    if (!line.empty()) {
      ++statementCount;
      number = NumberStatement(label);
    }

    // An empty line right behind another one makes the same output line again: the
    // record before it stands for both.
    if (line.empty() && number == 0 && !lines.empty()) {
      VelBasicLine& previous = *lines.back();
      if (previous.text().empty() && previous.number == 0 && previous.errors.empty() && previous.file == file &&
          previous.inputLineNumber + previous.lineCount == inputLineNumber) {
        ++previous.lineCount;
        continue;
      }
    }

    // The text moves into the record instead of being copied: a statement may be many
    // megabytes long. The next read starts `line` afresh.
    std::unique_ptr<VelBasicLine> record =
        (options & OptCompactSpace) ? std::make_unique<VelBasicCompressedLine>(number, std::move(line), inputLineNumber)
                                    : std::make_unique<VelBasicLine>(number, std::move(line), inputLineNumber);
    record->file = file;
    if (!replacedLine.empty()) places.Defined(*record, lineRead, std::move(replacedLine), std::move(definedEdits));
    if (number > kMaxLineNumber) {
      // The statement is not kept: its diagnostic reaches the console only.
      record->SetError(DiagnosticKind::kMaxLineNumber, reporter, &places);
      ++consoleOnlyErrors;
      stoppedEarly = true;
      break;
    }

    // Every label waiting when a statement with text arrives is bound to it, in order;
    // a label defined before is reported, and its first definition stays in force.
    if (!record->text().empty() && labels.StagedCount() > 0 && !events) {
      for (std::size_t n = labels.BindStaged(record.get()); n > 0; --n) {
        Diagnostic duplicate(DiagnosticKind::kDuplicateLabel, inputLineNumber);
        duplicate.file = record->file;
        reporter.Report(duplicate);
        ++consoleOnlyErrors;
      }
    } else if (!record->text().empty() && labels.StagedCount() > 0) {
      const VelBasicLine* const statement = record.get();
      consoleOnlyErrors += labels.BindStaged(record.get(), [&](std::size_t n, std::string_view text, bool bound) {
        const LabelPlace& place = stagedPlaces[n];
        if (bound) {
          const SourceRange range = places.Span(places.At(place.line, place.column, place.file), text.size());
          reporter.LabelBound(LabelBinding{text, place.line, place.column, statement, range});
          return;
        }
        Diagnostic duplicate(DiagnosticKind::kDuplicateLabel, inputLineNumber);
        duplicate.file = statement->file;
        duplicate.label = text;
        duplicate.labelLine = place.line;
        duplicate.lineColumn = place.column;
        duplicate.firstDefinition = labels.FindLine(text);
        duplicate.range = places.Span(places.At(place.line, place.column, place.file), text.size());
        reporter.Report(duplicate);
      });
      stagedPlaces.clear();
    }

    VelBasicLine* added = record.get();
    lines.push_back(std::move(record));
    if (number == -1) deferredLines.push_back(added);
    if (statementCount > kMaxOutputLines) {
      added->SetError(DiagnosticKind::kMaxOutputLines, reporter, &places);
      stoppedEarly = true;
      break;
    }
  }

  definedNames = source.TakeDefinedNames();
  if (source.Failed()) {
    // What was read is not the program: the run stops here.
    readError = true;
    stoppedEarly = true;
  }
  if (!stoppedEarly) {
    // Statements that waited get the numbers after the last written one, one apart, in
    // input order.
    for (VelBasicLine* waiting : deferredLines) {
      waiting->number = TakeNextNumber(1);
      if (waiting->number > kMaxLineNumber) {
        waiting->SetError(DiagnosticKind::kMaxLineNumber, reporter, &places);
        break;
      }
    }
  }
  // Labels still waiting are dropped here; a reference to one of them finds no label.
  labels.DropStaged();
}

}  // namespace velprep
