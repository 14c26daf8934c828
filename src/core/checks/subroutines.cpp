#include "checks/subroutines.h"

#include "text/char_class.h"
#include "text/statement_scan.h"
#include "text/vel_string.h"

namespace velprep {

std::size_t SubroutineReturnAt(std::string_view statement) {
  for (std::size_t pos = 0; pos < statement.size();) {
    pos = SkipBlanks(statement, pos);
    const std::string_view word = WordAt(statement, pos);
    const std::size_t behind = pos + word.size();
    const bool wholeWord = behind == statement.size() || !IsLabelChar(statement[behind]);
    if (wholeWord && TextEquals(word, "RETURN")) return pos;
    // What follows IF runs only when its condition holds; a remark runs to the line's end.
    if (TextEquals(word, "IF") || TextEquals(word, "REM")) return std::string_view::npos;
    pos = StatementEnd(statement, pos);
    if (pos < statement.size()) ++pos;  // the colon
  }
  return std::string_view::npos;
}

}  // namespace velprep
