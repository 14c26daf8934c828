// The diagnostics of a program as the client shows them: each with the bytes of the text
// it concerns, at most kMaxPublishedDiagnostics of them and a note for the rest.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/analysis.h"
#include "features/navigation.h"

namespace velprep::lsp {

// The most diagnostics sent for one document; a note on the last line says how many more
// there are. A program of many megabytes may raise millions, which no editor shows.
inline constexpr std::size_t kMaxPublishedDiagnostics = 5000;

enum class Severity { kError = 1, kWarning = 2, kInformation = 3 };

struct ShownDiagnostic {
  TextSpan span;  // in the text of source `file`
  Severity severity;
  std::string message;
  std::string code;                 // a warning's name, or empty
  std::optional<TextSpan> related;  // the first definition, for a duplicate label
  std::string relatedMessage;
  std::uint32_t file = 0;         // the source it stands in (see SourceSpan)
  std::uint32_t relatedFile = 0;  // the source of `related`
};

std::vector<ShownDiagnostic> DiagnosticsToShow(const Analysis& analysis, std::string_view text);

}  // namespace velprep::lsp
