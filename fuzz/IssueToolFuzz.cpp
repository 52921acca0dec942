// libFuzzer's entry; the harness is shared with the kept inputs' test in tests/fuzz-found.
#include <cstddef>
#include <cstdint>

#include "fuzz/IssueToolFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  IssueToolFuzz::RunInput(data, size);
  return 0;
}
