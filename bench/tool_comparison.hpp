#pragma once

// What the benchmarks that set the app against a library's own command-line tool share:
// running the tool, timing the two in turn, and printing the ratio of their medians.

#include "ratio_report.hpp"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs a tool found on the PATH with these arguments (no shell), its output to /dev/null,
// and waits for it. False, with the reason, when it cannot be started or fails.
inline bool RunTool(const std::vector<std::string>& arguments, std::string& error) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    const int started = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) return (error = arguments[0] + " cannot be started: " + std::strerror(started), false);
    int status = 0;
    if (waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return (error = arguments[0] + " failed", false);
    return true;
}

template <class F>
double MillisecondsOf(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Times the app's work and the tool's in turn on every iteration, the order alternating, so
// that the load of the machine falls on both alike; records their medians and ratio as the
// run's counters "app_ms", "tool_ms" and "ratio". A failure of either ends the run.
template <class App, class Tool>
void Paired(benchmark::State& state, App&& app, Tool&& tool) {
    std::vector<double> appTimes, toolTimes;
    std::string error;
    bool failed = false;
    auto runApp = [&] { appTimes.push_back(MillisecondsOf([&] { failed |= !app(error); })); };
    auto runTool = [&] { toolTimes.push_back(MillisecondsOf([&] { failed |= !tool(error); })); };
    for (auto _ : state) {
        if (appTimes.size() % 2 == 0) {
            runApp();
            runTool();
        } else {
            runTool();
            runApp();
        }
        if (failed) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["app_ms"] = Median(appTimes);
    state.counters["tool_ms"] = Median(toolTimes);
    state.counters["ratio"] = Median(appTimes) / Median(toolTimes);
}

// The folder the benchmarks write into: --data-dir=FOLDER (taken out of the arguments),
// else the system's temporary folder; a fresh subfolder of it per process.
inline std::filesystem::path WorkFolder(int& argc, char** argv, const char* name) {
    std::filesystem::path root = std::filesystem::temp_directory_path();
    int kept = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--data-dir=", 11) == 0)
            root = argv[i] + 11;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    const std::filesystem::path folder = root / (std::string(name) + "-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Runs the benchmarks and prints "RATIO <name>: <median ratio of the paired runs>" last.
inline int RunAndPrintRatio(int argc, char** argv, const char* ratioName) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("RATIO %s: %.3f\n", ratioName, Median(reporter.ratios));
    return 0;
}

}  // namespace bench
