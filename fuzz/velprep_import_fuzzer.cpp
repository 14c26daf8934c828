// libFuzzer target: velprep-import's conversion in memory on arbitrary bytes (the first
// byte chooses the settings); aborts when an accepted program does not come back through
// velprep's passes as promised, or a refusal lacks its place or reason.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "import_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problem =
      velprep::fuzzing::CheckImportInput(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problem.empty()) {
    std::fprintf(stderr, "velprep-import fuzz: %s (input %zu bytes)\n", problem.c_str(), size);
    std::abort();
  }
  return 0;
}
