// libFuzzer entry: the settings reader and writer.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const rf::fuzz::Fault fault = rf::fuzz::Settings(data, size)) {
    std::fprintf(stderr, "settings_fuzzer: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
