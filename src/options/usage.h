// The usage text of velprep.
#pragma once

#include <string>

namespace velprep {

// The usage text; it ends without a line end.
std::string UsageText();

}  // namespace velprep
