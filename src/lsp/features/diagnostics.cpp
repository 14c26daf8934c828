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
                               d.relatedMessage};
    if (d.throughLine > d.at.line) diagnostic.span.end = SpanOf(analysis, text, {d.throughLine, 0, 0}).end;
    if (d.related) diagnostic.related = SpanOf(analysis, text, *d.related);
    shown.push_back(std::move(diagnostic));
  }
  if (count < analysis.diagnostics.size()) {
    shown.push_back({SpanOf(analysis, text, {analysis.diagnostics[count].at.line, 0, 0}), Severity::kInformation,
                     std::to_string(analysis.diagnostics.size() - count) + " more diagnostics are not shown", "",
                     std::nullopt, ""});
  }
  return shown;
}

}  // namespace velprep::lsp
