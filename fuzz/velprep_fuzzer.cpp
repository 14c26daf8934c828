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
    const velprep::fuzzing::FuzzCase c =
        velprep::fuzzing::DecodeFuzzInput(std::string_view(reinterpret_cast<const char*>(data), size));
    std::string command = "velprep";
    for (const std::string& arg : c.args) command.append(" ").append(arg);
    std::fprintf(stderr, "velprep fuzz: broken rule:\n%s\ncommand line: %s\ninput file: %zu bytes\n", problems.c_str(),
                 command.c_str(), c.input.size());
    std::abort();
  }
  return 0;
}
