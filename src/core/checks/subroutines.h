// Where a subroutine ends: the RETURN that a program's reader sees as the last statement
// of the subroutine that a GOSUB enters. Front ends that show a program's structure (the
// language server's folding and call hierarchy) ask the statements for it, so that they
// read no BASIC of their own.
#pragma once

#include <cstddef>
#include <string_view>

namespace velprep {

// The offset in a statement's text of the RETURN that ends a subroutine there: the first
// RETURN that is a statement of its own (at the front of the text or behind a colon
// outside quotes, blanks around it) with no IF in front of it on the line, since
// everything behind THEN runs only when the condition holds. A remark (REM) holds none;
// RETURNS or RETURN1 is a variable, not the keyword. Words are runs of letters, as
// the warnings read them. npos when there is none.
std::size_t SubroutineReturnAt(std::string_view statement);

}  // namespace velprep
