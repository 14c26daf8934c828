// The warning check between the passes and a front end's reporter. Every place comes
// from the document's SourcePlaces, which leads the write pass's offsets back to the
// statement text as the read pass left it, and from there to the input line.
#include "checks/warning_check.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "model/document.h"
#include "text/char_class.h"
#include "text/dos_text_input.h"

namespace velprep {
namespace {

// The replacements of a statement in the order they run: under --all-targets the places
// that take a line number first, then GOTO, GOSUB and the marker.
constexpr std::string_view kKeywords[] = {"", kGotoKeyword, kGosubKeyword, kMarkerKeyword};
constexpr int kPlaces = 0;
constexpr int kMarker = 3;

int PassOf(ReferenceKeyword keyword) {
  switch (keyword) {
    case ReferenceKeyword::kLineNumberPlace: return kPlaces;
    case ReferenceKeyword::kGoto: return 1;
    case ReferenceKeyword::kGosub: return 2;
    case ReferenceKeyword::kMarker: break;
  }
  return kMarker;
}

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = ToUpper(c);
  return upper;
}

// The console's text without its decoration: "**Error**  Label Not Found!  Input File
// Line # 7" gives "Label Not Found".
std::string PlainText(const Diagnostic& diagnostic) {
  std::string text = diagnostic.Text();
  const std::size_t head = text.find("Error**");
  if (head != std::string::npos) text.erase(0, text.find_first_not_of(' ', head + 7));
  const std::size_t line = text.find("  Input File Line # ");
  if (line != std::string::npos) text.erase(line);
  while (!text.empty() && (text.back() == '!' || text.back() == ' ')) text.pop_back();
  return text;
}

std::string Decimal(std::int64_t value) { return std::to_string(value); }

// True when a name runs into `at` from the front: the label characters right before it
// hold a letter or an underscore. Digits alone are a number (IF A=1GOTO 50).
bool NameEndsAt(std::string_view text, std::size_t at) {
  for (std::size_t i = std::min(at, text.size()); i > 0 && IsLabelChar(text[i - 1]); --i) {
    if (!IsDigit(text[i - 1])) return true;
  }
  return false;
}

// True when the marker at `at` stands inside a name: a name runs into it from the front,
// unless that word is a keyword whose target the marker hands on (THENXX TOP gives
// THEN 110), or the marker runs into what follows it, no white space between (FOR XX=1).
bool MarkerInsideName(std::string_view text, std::size_t at) {
  const std::size_t behind = at + 2;
  if (behind < text.size() && !IsWhiteSpace(text[behind])) return true;
  return NameEndsAt(text, at) && !TargetKeywordEndsAt(text, at);
}

// The white-space separated piece of `text` around `at`.
std::string_view WordAround(std::string_view text, std::size_t at, std::size_t length) {
  std::size_t begin = at;
  while (begin > 0 && !IsWhiteSpace(text[begin - 1]) && text[begin - 1] != '"') --begin;
  std::size_t end = std::min(at + length, text.size());
  while (end < text.size() && !IsWhiteSpace(text[end]) && text[end] != '"') ++end;
  return text.substr(begin, end - begin);
}

}  // namespace

void WarningCheck::AddWarning(WarningKind kind, std::uint32_t file, std::uint64_t inputLine, std::size_t column,
                              std::size_t length, std::string text) {
  Add(kind, DiagnosticKind::kLabelNotFound, file, inputLine, column, length, std::move(text));
}

void WarningCheck::AddError(DiagnosticKind diagnostic, std::uint32_t file, std::uint64_t inputLine, std::size_t column,
                            std::size_t length, std::string text) {
  Add(std::nullopt, diagnostic, file, inputLine, column, length, std::move(text));
}

void WarningCheck::Add(std::optional<WarningKind> kind, DiagnosticKind diagnostic, std::uint32_t file,
                       std::uint64_t inputLine, std::size_t column, std::size_t length, std::string text) {
  // A finding like the one before, as in a line of a million references not found, is
  // known without building its key.
  std::uint32_t index = 0;
  const Text* previous = runs_.empty() ? nullptr : &texts_[runs_.back().text];
  if (previous != nullptr && previous->kind == kind && previous->diagnostic == diagnostic &&
      previous->length == length && previous->file == file && previous->text == text) {
    index = runs_.back().text;
  } else {
    // The key: the warning's kind from 1 or the diagnostic's from 64, the length's and the
    // file's decimal digits each followed by a blank, then the text.
    std::string key(1, static_cast<char>(kind ? static_cast<int>(*kind) + 1 : 64 + static_cast<int>(diagnostic)));
    key.append(std::to_string(length)).append(1, ' ').append(std::to_string(file)).append(1, ' ').append(text);
    const auto [entry, added] = textIndex_.emplace(std::move(key), static_cast<std::uint32_t>(texts_.size()));
    if (added) texts_.push_back({kind, std::move(text), length, diagnostic, file});
    index = entry->second;
  }
  if (!runs_.empty()) {
    Run& last = runs_.back();
    if (last.line == inputLine && last.text == index && last.count < UINT32_MAX) {
      if (last.count == 1 && column >= last.column) {
        last.step = column - last.column;
        last.count = 2;
        return;
      }
      if (column >= last.column && column - last.column == last.step * last.count) {
        ++last.count;
        return;
      }
    }
  }
  runs_.push_back({inputLine, column, 0, 1, index});
}

void WarningCheck::PassFinished(Pass pass) {
  if (pass == Pass::kRead) {
    if (IsOn(WarningKind::kUnreplaced) || IsOn(WarningKind::kGoTo)) FindUnreplacedTargets();
    if (IsOn(WarningKind::kDefineIsLabel) || IsOn(WarningKind::kUnusedDefine)) CheckDefinedNames();
  } else {
    // Written line numbers are labels too, but a numbered program names only some of
    // its lines; only names are reported.
    for (const Bound& bound : bound_) {
      if (IsDigit(bound.label[0]) || referenced_.find(std::string_view(bound.label)) != referenced_.end()) continue;
      // A library's subroutines are rarely all used.
      if (bound.file != 0 && !shown_.unusedLabelsEverywhere) continue;
      AddWarning(WarningKind::kUnusedLabel, bound.file, bound.line, bound.column, bound.label.size(),
                 "label " + bound.label + " is defined but nothing refers to it");
    }
  }
  next_.PassFinished(pass);
}

void WarningCheck::CheckDefinedNames() {
  // A name defined on the command line has no place of its own to point at: it may be
  // meant for another program of the build, and is left out.
  for (const DefinedName& defined : document_.definedNames) {
    if (!defined.at.Placed()) continue;
    // The name stands behind the directive's word and its blanks.
    const std::string_view line = document_.places.Line(defined.at.line, defined.at.file);
    std::size_t column = defined.at.column;
    if (line.size() >= column) {
      const std::size_t found = line.find(defined.name, column);
      if (found != std::string_view::npos) column = found + 1;
    }
    if (IsOn(WarningKind::kDefineIsLabel) && document_.labels.FindLine(defined.name) != nullptr) {
      AddWarning(WarningKind::kDefineIsLabel, defined.at.file, defined.at.line, column, defined.name.size(),
                 "#define " + defined.name + " is also a label; a reference to the label is replaced by its text");
    }
    if (IsOn(WarningKind::kUnusedDefine) && !defined.used) {
      AddWarning(WarningKind::kUnusedDefine, defined.at.file, defined.at.line, column, defined.name.size(),
                 "#define " + defined.name + " is never used");
    }
  }
}

void WarningCheck::FindUnreplacedTargets() {
  const bool renumbered = document_.numbering.automatic;
  // Under --all-targets a target that is a label is replaced like the one after GOTO.
  const bool allTargets = (document_.options & OptAllTargets) != 0;
  const std::function<bool(std::string_view)> isLabel = [&](std::string_view name) {
    return document_.labels.FindLine(name) != nullptr;
  };
  for (const std::unique_ptr<VelBasicLine>& line : document_.lines) {
    if (!document_.places.MayHoldTarget(*line)) continue;
    for (const UnreplacedTarget& target : velprep::FindUnreplacedTargets(line->text().view(), renumbered, isLabel)) {
      if (allTargets && isLabel(target.target)) continue;
      AddWarning(target.twoWords ? WarningKind::kGoTo : WarningKind::kUnreplaced, line->file, line->inputLineNumber,
                 document_.places.Locate(*line, target.offset).column, target.target.size(), UnreplacedText(target));
    }
  }
}

std::string_view WarningCheck::TextOf(const VelBasicLine* statement) {
  if (statement != current_) {
    current_ = statement;
    remarkKnown_ = false;
  }
  return document_.places.ReadText(*statement);
}

std::size_t WarningCheck::RemarkOfCurrent() {
  if (!remarkKnown_) {
    remarkBegin_ =
        (document_.options & OptDropRem) != 0 ? std::string::npos : RemarkBegin(document_.places.ReadText(*current_));
    remarkKnown_ = true;
  }
  return remarkBegin_;
}

void WarningCheck::AddMisplacedReplacement(int keyword, std::size_t offset, std::size_t column, bool insideString,
                                           bool insideWord, std::uint32_t file, std::uint64_t inputLine,
                                           std::string_view outcome) {
  const std::string_view name = kKeywords[keyword];
  const std::string_view text = document_.places.ReadText(*current_);
  // A remark kept by -R is text for people, but the replacements run through it as well.
  if (offset >= RemarkOfCurrent() && offset != std::string::npos) {
    AddWarning(WarningKind::kInRemark, file, inputLine, column, name.size(),
               std::string(name).append(" inside a remark: ").append(outcome));
    return;
  }
  // Inside a string the word is part of the text; the string warning says it all.
  if (insideString) {
    AddWarning(WarningKind::kInString, file, inputLine, column, name.size(),
               std::string(name).append(" inside a string literal: ").append(outcome));
  } else if (insideWord) {
    AddWarning(WarningKind::kInName, file, inputLine, column, name.size(),
               std::string(name)
                   .append(" inside the word ")
                   .append(WordAround(text, offset, name.size()))
                   .append(": ")
                   .append(outcome));
  }
}

void WarningCheck::LabelBound(const LabelBinding& binding) {
  const std::string label(binding.label);
  const std::uint32_t file = binding.range.begin.file;
  if (IsOn(WarningKind::kUnusedLabel)) bound_.push_back({file, binding.labelLine, binding.lineColumn + 1, label});
  if (shown_.diagnostics) definedOn_.emplace(Upper(label), std::make_pair(file, binding.labelLine));
  if (!IsOn(WarningKind::kLabelIsKeyword)) {
  } else if (std::optional<std::string> text = KeywordLabelText(label)) {
    AddWarning(WarningKind::kLabelIsKeyword, file, binding.labelLine, binding.lineColumn + 1, label.size(),
               std::move(*text));
  }
  next_.LabelBound(binding);
}

void WarningCheck::Referenced(std::string_view label) {
  // A line often names one label many times over: the set is asked once for each run.
  if (label != lastReferenced_) {
    lastReferenced_.assign(label);
    if (referenced_.find(label) == referenced_.end()) referenced_.emplace(label);
  }
}

bool WarningCheck::WantsReplacementsIn(const VelBasicLine& statement) const {
  return document_.places.Keeps(statement) || (next_.WantsEvents() && next_.WantsReplacementsIn(statement));
}

bool WarningCheck::WantsEachRefusalIn(const VelBasicLine& statement) const {
  // Without the located diagnostics a refusal is looked at only where it may give a
  // warning (Report).
  return shown_.diagnostics || document_.places.Keeps(statement) || next_.WantsEachRefusalIn(statement);
}

void WarningCheck::LabelReferenced(std::string_view label) {
  Referenced(label);
  next_.LabelReferenced(label);
}

void WarningCheck::ReferenceReplaced(const Replacement& replacement) {
  Referenced(replacement.label);
  // A statement whose input line was not kept gives no warning here (see LineFindings).
  if (!document_.places.Keeps(*replacement.statement)) {
    next_.ReferenceReplaced(replacement);
    return;
  }
  const std::string_view text = TextOf(replacement.statement);
  const int keyword = PassOf(replacement.keyword);
  const std::size_t at =
      document_.places.ToReadText(*replacement.statement, replacement.keywordColumn, replacement.keyword);
  // The passes count a digit in front as inside a word too; a number in front is none.
  const bool insideWord = keyword == kMarker ? MarkerInsideName(text, at) : NameEndsAt(text, at);
  if (keyword != kPlaces && (replacement.insideString || insideWord || RemarkOfCurrent() != std::string::npos)) {
    const std::string outcome =
        std::string(keyword == kMarker ? "the marker was deleted and the label " : "the label ")
            .append(replacement.label)
            .append(keyword == kMarker ? " after it replaced by " : " after it was replaced by ")
            .append(Decimal(replacement.number));
    AddMisplacedReplacement(keyword, at, replacement.KeywordAt().column, replacement.insideString, insideWord,
                            replacement.statement->file, replacement.inputLine, outcome);
  }
  next_.ReferenceReplaced(replacement);
}

void WarningCheck::CheckRefusedReference(const Diagnostic& diagnostic) {
  if (!document_.places.Keeps(*diagnostic.statement)) return;
  // The keyword was handled all the same, and a marker deleted: where did it stand?
  const std::string_view statementText = TextOf(diagnostic.statement);
  const int keyword = PassOf(diagnostic.keyword);
  const std::string_view name = kKeywords[keyword];
  const std::size_t at =
      document_.places.ToReadText(*diagnostic.statement, diagnostic.keywordColumn, diagnostic.keyword);
  if (at >= statementText.size()) return;
  // Run into what follows: a marker by anything but white space (FOR XX=1), a keyword
  // by a letter (GOTOXY).
  const std::size_t behind = at + name.size();
  const bool insideWord = keyword == kMarker ? MarkerInsideName(statementText, at)
                                             : NameEndsAt(statementText, at) ||
                                                   (behind < statementText.size() &&
                                                    (IsLetter(statementText[behind]) || statementText[behind] == '_'));
  // A reporter that does not want every place gets its diagnostics unplaced.
  const std::size_t column =
      diagnostic.keywordAt.Placed()
          ? diagnostic.keywordAt.column
          : document_.places.LocateWritten(*diagnostic.statement, diagnostic.keywordColumn, diagnostic.keyword).column;
  AddMisplacedReplacement(
      keyword, at, column, diagnostic.insideString, insideWord, diagnostic.file, diagnostic.inputLine,
      keyword == kMarker ? "the marker was deleted, and no label after it was found" : "no label after it was found");
}

void WarningCheck::Report(const Diagnostic& diagnostic) {
  next_.Report(diagnostic);
  // A directive error has its own located line, made by the front end from its place.
  if (diagnostic.kind == DiagnosticKind::kDirectiveError) return;
  const bool refusedReference =
      diagnostic.kind == DiagnosticKind::kLabelNotFound || diagnostic.kind == DiagnosticKind::kNoLabel;
  if (!shown_.diagnostics) {
    // Without the located diagnostics only the warnings are kept: a refused reference may
    // still stand where it gives one. Nothing else of the diagnostic is made, so a run of a
    // million of them costs little more than without the check.
    if (refusedReference && document_.places.Keeps(*diagnostic.statement)) CheckRefusedReference(diagnostic);
    return;
  }
  std::string text = PlainText(diagnostic);
  switch (diagnostic.kind) {
    case DiagnosticKind::kLabelNotFound:
    case DiagnosticKind::kNoLabel: {
      const int keyword = PassOf(diagnostic.keyword);
      const std::string_view name = kKeywords[keyword];
      if (diagnostic.kind == DiagnosticKind::kNoLabel) {
        text.append(" after ").append(name);
      } else if (diagnostic.label.empty()) {
        text.append(": no label follows ").append(name);
      } else {
        text.append(": ").append(diagnostic.label);
        if (shown_.diagnostics) {
          const std::string& hint = NearestLabels(diagnostic.label);
          if (!hint.empty()) text.append("; ").append(hint);
        }
      }
      AddError(diagnostic.kind, diagnostic.file, diagnostic.inputLine, diagnostic.range.begin.column,
               diagnostic.range.Length(), text);
      if (refusedReference) CheckRefusedReference(diagnostic);
      break;
    }
    case DiagnosticKind::kDuplicateLabel: {
      const std::string label(diagnostic.label);
      const auto first = definedOn_.find(Upper(label));
      text.append(": ").append(label);
      const bool placed = diagnostic.labelLine > 0 && diagnostic.lineColumn != Diagnostic::kUnknown;
      const std::uint32_t file = placed ? diagnostic.range.begin.file : diagnostic.file;
      if (first != definedOn_.end()) {
        text.append(", first defined on line ").append(Decimal(static_cast<std::int64_t>(first->second.second)));
        // A first definition in another file is named by its path.
        if (first->second.first != file) text.append(" of ").append(SourcePath(first->second.first));
      }
      if (placed) {
        AddError(diagnostic.kind, file, diagnostic.labelLine, diagnostic.lineColumn + 1, label.size(), text);
      } else {
        AddError(diagnostic.kind, file, diagnostic.inputLine, 1, 0, text);
      }
      break;
    }
    case DiagnosticKind::kOutputTooLarge: AddError(diagnostic.kind, 0, 0, 0, 0, text); break;
    default:  // the limits: the statement as a whole
      AddError(diagnostic.kind, diagnostic.file, diagnostic.inputLine, diagnostic.range.begin.column,
               diagnostic.range.Length(), text);
      break;
  }
}

void WarningCheck::ForEachLocated(const std::function<void(const Located&)>& visit) const {
  // The runs fall into stretches whose places ascend (the findings of one replacement of
  // a statement, say); the stretches are merged, the earlier one first at equal places.
  struct Key {
    std::uint32_t file;
    std::uint64_t line;
    std::size_t column;
    bool diagnostic;  // at one place the warnings come first
    bool operator<(const Key& other) const {
      if (file != other.file) return file < other.file;
      if (line != other.line) return line < other.line;
      if (column != other.column) return column < other.column;
      return diagnostic < other.diagnostic;
    }
  };
  const auto keyOf = [&](const Run& run, std::uint32_t n) {
    return Key{texts_[run.text].file, run.line, run.column + run.step * n, !texts_[run.text].kind};
  };
  struct Cursor {
    std::size_t run;
    std::size_t end;  // behind the stretch's last run
    std::uint32_t n;  // within the run
  };
  std::vector<Cursor> cursors;
  for (std::size_t r = 0; r < runs_.size(); ++r) {
    if (r == 0 || keyOf(runs_[r], 0) < keyOf(runs_[r - 1], runs_[r - 1].count - 1)) {
      if (!cursors.empty()) cursors.back().end = r;
      cursors.push_back({r, runs_.size(), 0});
    }
  }
  // A heap of the stretches by their next place, and by their order at equal places.
  const auto after = [&](std::size_t a, std::size_t b) {
    const Key ka = keyOf(runs_[cursors[a].run], cursors[a].n);
    const Key kb = keyOf(runs_[cursors[b].run], cursors[b].n);
    if (kb < ka) return true;
    if (ka < kb) return false;
    return a > b;
  };
  std::vector<std::size_t> heap(cursors.size());
  for (std::size_t i = 0; i < heap.size(); ++i) heap[i] = i;
  std::make_heap(heap.begin(), heap.end(), after);
  while (!heap.empty()) {
    std::pop_heap(heap.begin(), heap.end(), after);
    Cursor& c = cursors[heap.back()];
    const Run& run = runs_[c.run];
    const Text& text = texts_[run.text];
    visit(
        Located{text.file, run.line, run.column + run.step * c.n, text.kind, text.text, text.length, text.diagnostic});
    if (++c.n == run.count) {
      c.n = 0;
      ++c.run;
    }
    if (c.run == c.end) {
      heap.pop_back();
    } else {
      std::push_heap(heap.begin(), heap.end(), after);
    }
  }
}

const std::string& WarningCheck::NearestLabels(std::string_view missing) {
  // The same label again, as in a line of a million references to it, is known at once.
  if (lastNearest_ != nullptr && missing == lastMissing_) return *lastNearest_;
  lastMissing_.assign(missing);
  const auto [entry, added] = nearest_.emplace(Upper(missing), std::string());
  lastNearest_ = &entry->second;
  if (!added) return entry->second;
  NearestLabelSearch search(missing);
  document_.labels.ForEach([&](std::string_view label, const VelBasicLine*) {
    if (nearestWork_ <= kNearestWork) nearestWork_ += search.Consider(label);
  });
  entry->second = DidYouMean(search.Names());
  return entry->second;
}

std::string_view WarningCheck::InputLine(std::uint32_t file, std::uint64_t line) const {
  return document_.places.Line(line, file);
}

std::size_t WarningCheck::SourceCount() const { return document_.sources.size(); }

std::string_view WarningCheck::SourcePath(std::uint32_t file) const {
  return file < document_.sources.size() ? std::string_view(document_.sources[file].path) : std::string_view();
}

std::vector<Warning> WarningCheck::Warnings() const {
  std::vector<Warning> warnings;
  ForEachLocated([&](const Located& l) {
    if (l.kind) warnings.push_back({*l.kind, l.inputLine, l.column, std::string(l.text), l.file});
  });
  return warnings;
}

std::vector<LocatedDiagnostic> WarningCheck::Diagnostics() const {
  std::vector<LocatedDiagnostic> located;
  ForEachLocated([&](const Located& l) {
    if (!l.kind) located.push_back({l.inputLine, l.column, std::string(l.text), l.file});
  });
  return located;
}

}  // namespace velprep
