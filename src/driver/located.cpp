// The located lines of a run.
#include "located.h"

namespace velprep {

std::string ScrambleLossLine(std::string_view inputPath, const ScrambleLoss& loss) {
  std::string line(inputPath);
  return line.append(":").append(std::to_string(loss.inputLine)).append(": error: ").append(loss.text);
}

std::size_t PutLocatedLines(const std::vector<Warning>& warnings, const std::vector<LocatedDiagnostic>& diagnostics,
                            const std::array<bool, kWarningKinds>& warningOff, std::string_view inputPath,
                            const std::function<void(const std::string&)>& put, LocatedForm form) {
  // Both lists are in order; they are merged as they are handed over.
  std::size_t written = 0;
  std::size_t w = 0;
  const auto putWarningsBefore = [&](auto&& before) {
    for (; w < warnings.size() && before(warnings[w]); ++w) {
      if (warningOff[static_cast<std::size_t>(warnings[w].kind)]) continue;
      put(FormatWarning(inputPath, warnings[w], form.warningsAreErrors));
      ++written;
    }
  };
  for (const LocatedDiagnostic& d : diagnostics) {
    if (!form.diagnostics) break;
    putWarningsBefore([&](const Warning& warning) {
      return warning.inputLine < d.inputLine || (warning.inputLine == d.inputLine && warning.column <= d.column);
    });
    put(d.inputLine == 0 ? std::string(inputPath) + ": error: " + d.text
                         : FormatLocated(inputPath, d.inputLine, d.column, "error", d.text));
  }
  putWarningsBefore([](const Warning&) { return true; });
  return written;
}

std::size_t PutLocatedLines(const WarningCheck& check, const std::array<bool, kWarningKinds>& warningOff,
                            std::string_view inputPath, const std::function<void(const std::string&)>& put,
                            LocatedForm form) {
  std::size_t written = 0;
  check.ForEachLocated([&](const WarningCheck::Located& l) {
    if (l.kind) {
      if (warningOff[static_cast<std::size_t>(*l.kind)]) return;
      put(FormatWarning(inputPath, Warning{*l.kind, l.inputLine, l.column, std::string(l.text)}, form.warningsAreErrors));
      ++written;
    } else if (form.diagnostics) {
      put(l.inputLine == 0 ? std::string(inputPath) + ": error: " + std::string(l.text)
                           : FormatLocated(inputPath, l.inputLine, l.column, "error", l.text));
    }
  });
  return written;
}

}  // namespace velprep
