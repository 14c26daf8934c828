// The budget table: the figures of a run beside the target's limits.
#include "checks/budget.h"

#include <algorithm>
#include <string_view>

#include "model/document.h"
#include "text/decimal.h"

namespace velprep {
namespace {

// One row: the name, the figure right-aligned, and the limit with its mark when given.
void AddRow(std::string& table, std::string_view name, std::int64_t used, std::uint64_t limit) {
  std::string row(name);
  row.resize(20, ' ');
  const std::string figure = std::to_string(used);
  row.append(figure.size() < 8 ? 8 - figure.size() : 0, ' ').append(figure);
  if (limit > 0) {
    const std::string of = std::to_string(limit);
    row.append(" of ").append(of.size() < 6 ? 6 - of.size() : 0, ' ').append(of);
    // Over the limit, the run reported it; else above 90%: used / limit > 9 / 10, in whole
    // numbers.
    if (used > 0 && static_cast<std::uint64_t>(used) > limit) {
      row.append("  over the limit");
    } else if (used > 0 && static_cast<std::uint64_t>(used) * 10 > limit * 9) {
      row.append("  above 90%");
    }
  }
  table.append(row).append("\n");
}

}  // namespace

Budget BudgetOf(const VelBasicDocument& document, std::uint64_t outputBytes, std::uint64_t labelsReferenced) {
  Budget budget;
  for (const std::unique_ptr<VelBasicLine>& line : document.lines) {
    budget.statements += line->lineCount;
    budget.highestNumber = std::max<std::int64_t>(budget.highestNumber, line->number);
    budget.longestLine =
        std::max<std::uint64_t>(budget.longestLine, DecimalWidth(line->number) + 1 + line->text().size());
  }
  if (document.sources.size() > 1) {
    // One row per path, in the order first read; each source's index leads to its row.
    std::vector<std::size_t> rowOf(document.sources.size());
    for (std::size_t file = 0; file < document.sources.size(); ++file) {
      const std::string& path = document.sources[file].path;
      std::size_t row = 0;
      while (row < budget.files.size() && budget.files[row].path != path) ++row;
      if (row == budget.files.size()) budget.files.push_back({path});
      rowOf[file] = row;
    }
    for (const std::unique_ptr<VelBasicLine>& line : document.lines) {
      Budget::File& row = budget.files[line->file < rowOf.size() ? rowOf[line->file] : 0];
      // The block as the write pass writes it: number, blank, text, carriage return and
      // line feed, then each diagnostic, " in PATH" for an included file, and a line feed.
      std::uint64_t bytes = DecimalWidth(line->number) + 1 + line->text().size() + 2;
      const std::size_t suffix = line->file == 0 ? 0 : FileSuffix(document.sources[line->file].path).size();
      bytes += line->errors.WrittenSize(suffix);
      row.statements += line->lineCount;
      row.outputBytes += bytes * line->lineCount;
    }
  }
  budget.outputBytes = outputBytes;
  budget.labelsDefined = document.labels.size();
  budget.labelsReferenced = labelsReferenced;
  return budget;
}

std::string BudgetTable(const Budget& budget) {
  std::string table;
  AddRow(table, "Statements", static_cast<std::int64_t>(budget.statements), kMaxOutputLines);
  AddRow(table, "Highest line number", budget.highestNumber, static_cast<std::uint64_t>(kMaxLineNumber));
  AddRow(table, "Longest line", static_cast<std::int64_t>(budget.longestLine), kMaxCharsPerLine);
  AddRow(table, "Output bytes", static_cast<std::int64_t>(budget.outputBytes), kMaxOutputBytes);
  AddRow(table, "Labels defined", static_cast<std::int64_t>(budget.labelsDefined), 0);
  AddRow(table, "Labels referenced", static_cast<std::int64_t>(budget.labelsReferenced), 0);
  if (budget.files.empty()) return table;
  // The files: the figures in columns as wide as their headings, the path behind them.
  table.append("Statements  Output bytes  File\n");
  for (const Budget::File& file : budget.files) {
    const std::string statements = std::to_string(file.statements);
    const std::string bytes = std::to_string(file.outputBytes);
    table.append(statements.size() < 10 ? 10 - statements.size() : 0, ' ').append(statements);
    table.append(bytes.size() < 14 ? 14 - bytes.size() : 0, ' ').append(bytes);
    table.append("  ").append(file.path).append("\n");
  }
  return table;
}

}  // namespace velprep
