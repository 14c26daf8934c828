// The make dependency line of --deps=FILE: the output file depends on the input and on
// every file the run included, so that make runs velprep again when any of them changes,
// as the dependency files of compilers' -MD tell it for a source and its headers.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/source_files.h"

namespace velprep {

// "OUTPUT: INPUT INCLUDED...", each file once, in the order read, ended by a line feed.
// The names are written as make reads them: a blank, a tab and `#` behind a backslash,
// `$` doubled.
std::string MakeDependencyLine(std::string_view output, const std::vector<SourceFile>& sources);

// `name` as a make rule names it (see above).
std::string MakeName(std::string_view name);

}  // namespace velprep
