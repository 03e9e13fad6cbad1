/*
 * Backs the fuzz targets with an aborting check and a log sink that a function-local static adds
 * once, however often it is asked.
 */
#include "fuzz_support.hpp"

#include <cstdio>
#include <cstdlib>

#include "engine/core/log.hpp"

namespace fuzzing {

void Require(bool holds, const char* what) {
    if (holds) return;
    std::fprintf(stderr, "fuzz target check failed: %s\n", what);
    std::abort();
}

void SilenceLog() {
    static const int k_Sink = engine::Log::AddSink([](engine::LogLevel, std::string_view) {});
    (void)k_Sink;
}

}  // namespace fuzzing
