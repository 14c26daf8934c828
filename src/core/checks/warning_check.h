// Collects the warnings of a run, and every diagnostic with its place in the input, while
// the passes report through it. It stands between the passes and the reporter a front end
// gives it, passes every report on unchanged, and looks at the statements as the read
// pass leaves them, at each label as it is bound and at each replacement as it is made.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "checks/warnings.h"
#include "model/reporter.h"
#include "text/vel_string.h"

namespace velprep {

class VelBasicDocument;

// A diagnostic placed in the input: line and column from 1; line 0 for one that concerns
// no line (the output size). The text is the console's, without its decoration, and with
// what the console leaves out (the label, the first definition's line).
struct LocatedDiagnostic {
  std::uint64_t inputLine;
  std::size_t column;
  std::string text;
  std::uint32_t file = 0;  // the source the place stands in (0: the input)
  friend bool operator==(const LocatedDiagnostic&, const LocatedDiagnostic&) = default;
};

// What a front end shows of the check: the warnings left out, and whether the located
// diagnostics are shown. The check keeps nothing for what is not shown, so that a run
// with the default warnings needs little more memory than a run without any.
struct WarningsShown {
  std::array<bool, kWarningKinds> warningOff{};
  bool diagnostics = true;
  // Unused labels of included files too; else only those of the input are reported.
  bool unusedLabelsEverywhere = false;
};

class WarningCheck : public Reporter {
 public:
  // `next` gets every report; `document` is the one the passes run on.
  WarningCheck(Reporter& next, const VelBasicDocument& document, WarningsShown shown = WarningsShown())
      : next_(next), document_(document), shown_(shown) {}

  void PassStarted(Pass pass) override { next_.PassStarted(pass); }
  void PassFinished(Pass pass) override;
  void Report(const Diagnostic& diagnostic) override;
  void Total(std::uint64_t errors) override { next_.Total(errors); }
  bool WantsEvents() const override { return true; }
  // The labels' places are shown only with the label warnings or the located diagnostics.
  bool WantsEveryPlace() const override {
    return shown_.diagnostics || IsOn(WarningKind::kUnusedLabel) || IsOn(WarningKind::kLabelIsKeyword) ||
           IsOn(WarningKind::kDefineIsLabel) || IsOn(WarningKind::kUnusedDefine);
  }
  void LabelBound(const LabelBinding& binding) override;
  void ReferenceReplaced(const Replacement& replacement) override;
  // Every replacement of a statement whose input line may give a warning, and those that
  // the next reporter wants.
  bool WantsReplacementsIn(const VelBasicLine& statement) const override;
  void LabelReferenced(std::string_view label) override;
  // Each refusal of a statement whose input line may give a warning, with the located
  // diagnostics every one, and those that the next reporter wants.
  bool WantsEachRefusalIn(const VelBasicLine& statement) const override;
  void ReportRepeated(const Diagnostic& diagnostic, std::uint64_t count) override {
    next_.ReportRepeated(diagnostic, count);
  }
  void IncludeNamed(const IncludeLine& line) override { next_.IncludeNamed(line); }
  void ConditionClosed(const ConditionalLines& lines) override { next_.ConditionClosed(lines); }

  // One finding as ForEachLocated hands it over; the text is valid during the call only.
  struct Located {
    std::uint32_t file;  // the source the place stands in, whose lines `inputLine` counts
    std::uint64_t inputLine;
    std::size_t column;
    std::optional<WarningKind> kind;  // none: a diagnostic
    std::string_view text;
    std::size_t length;         // the bytes of the input line it concerns from `column`; 0: the place alone
    DiagnosticKind diagnostic;  // which diagnostic, when `kind` is none
  };
  // Every warning and diagnostic, ordered by file, line and column; at one place the
  // warnings come first, and each kind in the order found. Nothing is copied: a run may have
  // millions of them.
  void ForEachLocated(const std::function<void(const Located&)>& visit) const;

  // The warnings and the located diagnostics, each ordered by line and column.
  std::vector<Warning> Warnings() const;
  std::vector<LocatedDiagnostic> Diagnostics() const;
  // Input line `line` of source `file` as read, for showing it under a finding; empty
  // when the check did not keep it (only the lines of the findings shown are sure to be
  // kept).
  std::string_view InputLine(std::uint32_t file, std::uint64_t line) const;
  // The path of source `file` as the run's table of sources gives it (as found, for an
  // included file).
  std::string_view SourcePath(std::uint32_t file) const;
  // How many sources the run read: 1 without included files.
  std::size_t SourceCount() const;
  // The different labels that a replacement found.
  std::size_t LabelsReferenced() const { return referenced_.size(); }

 private:
  // The findings are kept compact: each distinct kind, text and file once, and the
  // findings as runs of places on one line, `step` columns apart, that share one text. A
  // line of a million references not found is then a handful of runs.
  struct Text {
    std::optional<WarningKind> kind;  // none: a diagnostic
    std::string text;
    std::size_t length;         // as Located's
    DiagnosticKind diagnostic;  // when `kind` is none
    std::uint32_t file;         // the source its places stand in
  };
  struct Run {
    std::uint64_t line;
    std::size_t column;  // of the first; 1-based, 0: the line as a whole
    std::size_t step;    // from one to the next
    std::uint32_t count;
    std::uint32_t text;  // index into texts_
  };
  struct Bound {
    std::uint32_t file;
    std::uint64_t line;
    std::size_t column;  // 1-based
    std::string label;
  };

  void AddWarning(WarningKind kind, std::uint32_t file, std::uint64_t inputLine, std::size_t column, std::size_t length,
                  std::string text);
  void AddError(DiagnosticKind diagnostic, std::uint32_t file, std::uint64_t inputLine, std::size_t column,
                std::size_t length, std::string text);
  void Add(std::optional<WarningKind> kind, DiagnosticKind diagnostic, std::uint32_t file, std::uint64_t inputLine,
           std::size_t column, std::size_t length, std::string text);
  void FindUnreplacedTargets();
  void Referenced(std::string_view label);
  // The warnings about the names of #define, once the read pass has defined them all.
  void CheckDefinedNames();
  // The warnings of a reference that was refused (a label not found, or none after the
  // keyword): a keyword or marker inside a string, a name or a remark.
  void CheckRefusedReference(const Diagnostic& diagnostic);
  // "did you mean L?" for the defined labels nearest to a label not found (LabelDistance,
  // within a third of its length), found once per label; empty when none is near. The
  // searches of a run stop after about kNearestWork steps in all, so that a million
  // labels not found among a million labels cost a fraction of a second, not hours.
  const std::string& NearestLabels(std::string_view missing);
  static constexpr std::size_t kNearestWork = std::size_t{1} << 24;
  // The statement's text as the read pass left it; it becomes the current one. Valid
  // until the statement's text changes next.
  std::string_view TextOf(const VelBasicLine* statement);
  void AddMisplacedReplacement(int keyword, std::size_t offset, std::size_t column, bool insideString, bool insideWord,
                               std::uint32_t file, std::uint64_t inputLine, std::string_view outcome);

  bool IsOn(WarningKind kind) const { return !shown_.warningOff[static_cast<std::size_t>(kind)]; }

  Reporter& next_;
  const VelBasicDocument& document_;
  WarningsShown shown_;
  std::vector<Text> texts_;
  std::unordered_map<std::string, std::uint32_t> textIndex_;  // the kind's byte, then the text
  std::vector<Run> runs_;                                     // in the order found
  // Where the remark of the current statement begins (npos: none, or remarks dropped),
  // found once per statement.
  std::size_t RemarkOfCurrent();

  const VelBasicLine* current_ = nullptr;  // the statement whose replacements are running
  bool remarkKnown_ = false;
  std::size_t remarkBegin_ = std::string::npos;
  std::vector<Bound> bound_;
  std::unordered_map<std::string, std::string> nearest_;  // by label not found, in upper case
  std::size_t nearestWork_ = 0;
  std::string lastMissing_;                   // the label asked for last, as written
  const std::string* lastNearest_ = nullptr;  // its entry in `nearest_`
  // First definitions by label in upper case: the source and the input line the label
  // stands on.
  std::unordered_map<std::string, std::pair<std::uint32_t, std::uint64_t>> definedOn_;
  // Labels as first written, found again in either letter case without a copy.
  struct TextHasher {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return TextHash(text); }
  };
  struct TextsEqual {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const { return TextEquals(a, b); }
  };
  std::unordered_set<std::string, TextHasher, TextsEqual> referenced_;
  std::string lastReferenced_;  // as written, the label added last
};

}  // namespace velprep
