// libFuzzer entry: whole short runs of the game.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const rf::fuzz::Fault fault = rf::fuzz::Run(data, size)) {
    std::fprintf(stderr, "run_fuzzer: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
