// libFuzzer target: runs velprep in memory on arbitrary bytes (the first bytes choose
// the options) and aborts when any output rule is broken, printing which.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_run.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string problems =
      velprep::fuzzing::CheckFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!problems.empty()) {
    std::fprintf(stderr, "velprep fuzz: broken rule:\n%s\n", problems.c_str());
    std::abort();
  }
  return 0;
}
