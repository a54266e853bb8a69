/*
 * Hands each libFuzzer input to score_fuzz_one; failures abort instead of returning.
 */
#include <cstddef>
#include <cstdint>

#include "score_fuzz_entry.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    score_fuzz_one(data, size);
    return 0;
}
