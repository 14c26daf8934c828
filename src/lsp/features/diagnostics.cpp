/*
 * Converts a run's diagnostics from line and column places to byte spans, in the order the run
 * holds them, and cuts the list at a fixed limit. Each span counts in the text of its own source,
 * so the file index travels with it.
 */
#include "features/diagnostics.h"

#include <algorithm>

namespace velprep::lsp {

std::vector<ShownDiagnostic> DiagnosticsToShow(const Analysis& analysis, std::string_view text) {
  std::vector<ShownDiagnostic> shown;
  const std::size_t count = std::min(analysis.diagnostics.size(), kMaxPublishedDiagnostics);
  for (std::size_t i = 0; i < count; ++i) {
    const AnalysisDiagnostic& d = analysis.diagnostics[i];
    ShownDiagnostic diagnostic{SpanOf(analysis, text, d.at),
                               d.warning ? Severity::kWarning : Severity::kError,
                               d.message,
                               d.code,
                               std::nullopt,
                               d.relatedMessage,
                               d.at.file};
    // `throughLine` is 0 for a range on one line, so the test fails and the span stays as it is.
    if (d.throughLine > d.at.line) {
      diagnostic.span.end = SpanOf(analysis, text, {d.throughLine, 0, 0, d.at.file}).end;
    }
    if (d.related) {
      diagnostic.related = SpanOf(analysis, text, *d.related);
      diagnostic.relatedFile = d.related->file;
    }
    shown.push_back(std::move(diagnostic));
  }
  if (count < analysis.diagnostics.size()) {
    const SourceSpan& next = analysis.diagnostics[count].at;
    // The note stands on the line of the first diagnostic left out: 5003 of them give 5000 entries
    // and a note for 3.
    shown.push_back({SpanOf(analysis, text, {next.line, 0, 0, next.file}), Severity::kInformation,
                     std::to_string(analysis.diagnostics.size() - count) + " more diagnostics are not shown", "",
                     std::nullopt, "", next.file});
  }
  return shown;
}

}  // namespace velprep::lsp
