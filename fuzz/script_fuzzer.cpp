// libFuzzer entry: the script reader.
#include <cstdio>
#include <cstdlib>

#include "fuzz/fuzz_entries.h"

// Hands each input to the script entry and turns a returned fault into a message and an abort.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (const rf::fuzz::Fault fault = rf::fuzz::Script(data, size)) {
    std::fprintf(stderr, "script_fuzzer: %s\n", fault->c_str());
    std::abort();
  }
  return 0;
}
