// The usage text of velprep.
#pragma once

#include <ostream>

namespace velprep {

// Writes the usage text; it ends without a line end.
void DisplayHelp(std::ostream& console);

}  // namespace velprep
