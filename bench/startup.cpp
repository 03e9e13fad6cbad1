// Start-up of the app as whole processes: `semilla --headless --frames N` with a data
// folder of its own, against bench_linked_empty, a program that links the same libraries
// and returns at once (what loading the program and its libraries costs). The two are run
// in turn, many times, and their medians compared.
//
// --frames 1 is the app's first frame: options, data folder, log, the engine, and the first
// scene built and awoken at its end. --frames 3 goes on through the first scene's own frame
// (the start-up checks, the database opened, the sign-in screen built) to the sign-in
// screen's first frame.
//
// Usage: bench_startup [--benchmark_min_time=...] [--data-dir=FOLDER]
// Prints "STARTUP_MS frames_<N>: <median ms>" for both, then for --frames 1 the empty
// program's median as "STARTUP_MS linked_empty: <ms>" and "RATIO startup_vs_linked_empty: <ratio>".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tool_comparison.hpp"

namespace {

std::filesystem::path g_data;

void BM_Startup(benchmark::State& state) {
    const std::string frames = std::to_string(state.range(0));
    const std::string data = (g_data / ("frames-" + frames)).string();
    const std::vector<std::string> app = {SEMILLA_EXECUTABLE, "--headless", "--frames", frames, "--data-dir", data};
    std::string error;
    if (!bench::RunTool(app, error)) {  // the first start makes the database; later ones open it
        state.SkipWithError(error.c_str());
        return;
    }
    bench::Paired(
        state, [&](std::string& why) { return bench::RunTool(app, why); },
        [](std::string& why) { return bench::RunTool({LINKED_EMPTY_EXECUTABLE}, why); });
}

BENCHMARK(BM_Startup)->Arg(1)->Arg(3)->Iterations(60)->Unit(benchmark::kMillisecond);

// Keeps the counters of each run by its argument.
class StartupReporter : public bench::RatioReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && run.counters.count("ratio")) byName[run.run_name.args] = run;
        RatioReporter::ReportRuns(runs);
    }
    std::map<std::string, Run> byName;
};

}  // namespace

int main(int argc, char** argv) {
    g_data = bench::WorkFolder(argc, argv, "semilla-bench-startup");
    benchmark::Initialize(&argc, argv);
    StartupReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(g_data);
    for (const auto& [frames, run] : reporter.byName)
        std::printf("STARTUP_MS frames_%s: %.2f\n", frames.c_str(), run.counters.at("app_ms").value);
    const auto first = reporter.byName.find("1");
    if (first == reporter.byName.end()) return 1;
    std::printf("STARTUP_MS linked_empty: %.2f\n", first->second.counters.at("tool_ms").value);
    std::printf("RATIO startup_vs_linked_empty: %.3f\n", first->second.counters.at("ratio").value);
    return 0;
}
