// The usage text, piece by piece as users know it. Two pieces share one console line,
// and the text ends without a line end.
#include "usage.h"

namespace velprep {

std::string UsageText() {
  return "Command Line Format:\n"
         "velprep infile outfile <options>\n"
         "<options>:\n"
         "-R     Pass through all REM statements from the infile to the outfile\n"
         "       Default is eliminate REM statements from output file\n"
         "-NXXX  Start statement number with XXX.\n"
         "       Default starting number is 100.\n"
         "-IYYY  Increment statement numbering by YYY.\n"
         "       Default increment step is 10.\n"
         "-W     Do not compress white space with in a statement.\n"
         "       Default is to compress multiple space (or tab) characters"
         "to a single space (or tab) character\n"
         "-E     Encrypt the file.\n"
         "       Default is not to encrypt.";
}

}  // namespace velprep
