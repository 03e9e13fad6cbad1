#pragma once

// What every fuzz target shares: the libFuzzer entry point it defines, the check of what
// must hold for every input, and a quiet log.

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace fuzzing {

// Aborts with `what` on standard error when `holds` is false: the fuzzer keeps the input
// as a crash, the corpus replay fails on it.
void Require(bool holds, const char* what);

// The input as text; the targets' readers take any bytes.
inline std::string_view AsText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// Drops what the app logs: readers log every refused input, and at fuzzing speed that is
// all the time spent. Safe to call on every input.
void SilenceLog();

}  // namespace fuzzing
