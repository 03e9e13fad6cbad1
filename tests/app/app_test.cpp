/*
 * Runs the built app as a separate process and judges it from outside, by its exit code, its
 * output, its log and its limits in /proc. RunApp blocks until the app has ended and suits runs
 * that end by themselves; the signal test needs a live process and uses AppProcess. Tests that
 * read a log give the app a temporary data folder, so none reads another's. The expected codes are
 * 0 for a good run, 1 for one that failed and 2 for a refused command line.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/app_process.hpp"
#include "support/temp_dir.hpp"

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// Runs the app with `arguments` (already quoted where needed), optionally after `environment`.
RunResult RunApp(const std::string& arguments, const std::string& environment = "") {
    // The environment stands first so that the shell takes NAME='value' as a setting for this one
    // command. The pipe carries only standard output, so 2>&1 sends the errors into it too.
    const std::string command = environment + " '" SEMILLA_EXECUTABLE "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    // Reading to the end before pclose keeps the app from blocking on a full pipe.
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A file that isn't there reads as empty text, which lets the signal test poll a log the app
// hasn't made yet.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The soft and hard core size limits of a running process, as /proc shows them.
std::pair<std::string, std::string> CoreLimits(pid_t pid) {
    std::istringstream limits(ReadFile("/proc/" + std::to_string(pid) + "/limits"));
    for (std::string line; std::getline(limits, line);) {
        if (!line.starts_with("Max core file size")) continue;
        // What follows the name is the soft limit, the hard limit and the unit, so "0  0  bytes"
        // gives {"0", "0"}. They stay text because a limit can also be "unlimited".
        std::istringstream values(line.substr(std::string("Max core file size").size()));
        std::pair<std::string, std::string> both;
        values >> both.first >> both.second;
        return both;
    }
    return {};
}

TEST(AppTest, AHeadlessRunOfSomeFramesExitsCleanlyAndLogsToItsDataFolder) {
    testing_support::TempDir data;
    // Neither level exists yet: the app has to create both.
    const auto dataDir = data / "nested/data";
    RunResult run = RunApp("--headless --frames 5 --scene Sample --data-dir '" + dataDir.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadFile(dataDir / "semilla.log");
    EXPECT_NE(log.find("Scene \"Sample\" loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("Headless run ended after 5 frames"), std::string::npos) << log;
    EXPECT_NE(run.output.find("Headless run ended after 5 frames"), std::string::npos) << run.output;
}

// The first line says what the run is going to do, the last one what it did: a scripted
// run counts the real time it took beside the app's clock, which runs ahead of it while
// frames run as fast as they can.
TEST(AppTest, TheFirstAndLastLinesSayWhatTheRunDoes) {
    testing_support::TempDir data;
    const std::string script = (data / "script.json").string();
    // The stream is a temporary that closes at the end of the statement, so the script is on disk
    // before the app starts.
    std::ofstream(script) << R"([{"type": "wait", "seconds": 1}])";
    struct Case {
        std::string arguments;
        std::string first;
        std::string last;  // a pattern
    };
    // One second waited on the app's clock comes to 60 or 61 frames, while the real time may be
    // any number. The first text is searched as it stands, because the dots in a path would be
    // wildcards in a pattern.
    for (const Case& c : {Case{"--headless --frames 5", "headless for 5 frames: data folder",
                               R"(Headless run ended after 5 frames\n)"},
                          Case{"--headless --script '" + script + "'", "headless, playing the script " + script + ":",
                               R"(Script passed: 1 steps in [0-9.]+ s of real time \(6[01] frames, 1(\.0\d*)? s on )"
                               R"(the app's clock\)\n)"}}) {
        RunResult run = RunApp(c.arguments + " --scene Sample --data-dir '" + data.Str() + "'");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_NE(run.output.find("] Semilla " SEMILLA_VERSION " " + c.first), std::string::npos) << run.output;
        EXPECT_TRUE(std::regex_search(run.output, std::regex(c.last))) << c.last << " in\n" << run.output;
    }
}

// No core dump can carry the session token out of the app's memory; a stop signal ends a
// run at the next frame, and its last line says so.
TEST(AppTest, ARunningAppDumpsNoCoreAndSaysASignalStoppedIt) {
    testing_support::TempDir dir;
    const std::string script = (dir / "script.json").string();
    // Neither a 600 s wait for a scene that doesn't come nor 999999999 frames should be over
    // before the signal is sent.
    std::ofstream(script) << R"([{"type": "waitForScene", "scene": "Never", "timeout": 600}])";
    struct Case {
        std::vector<std::string> run;
        int exitCode;
        const char* last;  // a pattern
    };
    // A run of frames cut short still exits with 0; a script that didn't get to its end exits with
    // 1.
    for (const Case& c :
         {Case{{"--frames", "999999999"}, 0, R"(Headless run ended after \d+ frames \(stopped by SIGTERM\))"},
          Case{{"--script", script}, 1, R"(Scripted run ended \(stopped by SIGTERM\))"}}) {
        // The folder is named after the first argument, --frames or --script. In a shared one the
        // second case would find the first's "loaded" line and not wait for its own app.
        const auto dataDir = dir / c.run.front();
        std::vector<std::string> arguments{"--headless", "--scene", "Sample", "--data-dir", dataDir.string()};
        arguments.insert(arguments.end(), c.run.begin(), c.run.end());
        testing_support::AppProcess app(arguments, dir / "output.txt");
        ASSERT_GT(app.Pid(), 0);
        // The app's own start-up runs on the wall clock; this only bounds the wait for it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (ReadFile(dataDir / "semilla.log").find("Scene \"Sample\" loaded") == std::string::npos &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_NE(ReadFile(dataDir / "semilla.log").find("Scene \"Sample\" loaded"), std::string::npos)
            << ReadFile(dir / "output.txt");

        // /proc shows the limits only while the process lives, so they're read before the signal.
        EXPECT_EQ(CoreLimits(app.Pid()), std::make_pair(std::string("0"), std::string("0")));
        kill(app.Pid(), SIGTERM);
        // Waiting first means the app has written its last line before the log is read.
        EXPECT_EQ(app.Wait(), c.exitCode) << ReadFile(dir / "output.txt");
        EXPECT_TRUE(std::regex_search(ReadFile(dataDir / "semilla.log"), std::regex(c.last)))
            << c.last << " in\n" << ReadFile(dataDir / "semilla.log");
    }
}

// Without a sound card ALSA prints its own lines to the terminal; only the app's one warning
// is shown. An empty ALSA configuration fails the same way on any machine.
TEST(AppTest, AWindowWithoutSoundShowsOneWarningAndNoSoundLibraryNoise) {
    testing_support::TempDir data;
    std::ofstream(data / "alsa.conf").flush();
    // The offscreen driver lets a window open without a display, and naming alsa keeps SDL from
    // choosing another sound driver that might work.
    RunResult run = RunApp("--window 320x200 --frames 3 --scene Sample --data-dir '" + (data / "app").string() + "'",
                           "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH='" +
                               (data / "alsa.conf").string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("ALSA lib"), std::string::npos) << run.output;
    const std::string warning = "[WARNING] No sound";
    const auto at = run.output.find(warning);
    EXPECT_NE(at, std::string::npos) << run.output;
    // The search starts just after the first warning, so it finds any second one.
    EXPECT_EQ(run.output.find("No sound", at + warning.size()), std::string::npos) << run.output;
}

TEST(AppTest, TheDefaultDataFolderIsPerUser) {
    testing_support::TempDir xdg;
    // With no --data-dir the app picks the folder itself; XDG_DATA_HOME points it into the
    // temporary one and away from the user's own data.
    RunResult run = RunApp("--headless --frames 1", "XDG_DATA_HOME='" + xdg.Str() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(std::filesystem::exists(xdg / "semilla/semilla.log"));
}

TEST(AppTest, AFirstSceneThatCannotBeOpenedFails) {
    testing_support::TempDir data;
    RunResult run = RunApp("--headless --frames 3 --scene Nowhere --data-dir '" + data.Str() + "'");
    EXPECT_EQ(run.exitCode, 1) << run.output;
    EXPECT_NE(run.output.find("The first scene \"Nowhere\" could not be opened"), std::string::npos) << run.output;
}

TEST(AppTest, BadCommandLinesGetTheUsageAndExitCodeTwo) {
    // Each line breaks one rule: an unknown name, no length for a headless run, a value missing,
    // not a number or zero, a value where none is taken.
    const std::pair<const char*, const char*> cases[] = {
        {"--bogus", "unknown option \"--bogus\""},
        {"--headless", "--headless needs --frames N"},
        {"--headless --frames", "--frames needs a value N"},
        {"--headless --frames many", "--frames needs a positive whole number"},
        {"--headless --frames 0", "--frames needs a positive whole number"},
        {"--headless=yes --frames 2", "--headless takes no value"},
    };
    for (const auto& [arguments, message] : cases) {
        RunResult run = RunApp(arguments);
        EXPECT_EQ(run.exitCode, 2) << arguments;
        EXPECT_NE(run.output.find(message), std::string::npos) << arguments << ":\n" << run.output;
        EXPECT_NE(run.output.find("Usage: semilla"), std::string::npos) << arguments;
    }
}

TEST(AppTest, AnOverrideNamingNoFieldIsRefused) {
    testing_support::TempDir data;
    RunResult run = RunApp("--headless --frames 1 --data-dir '" + data.Str() + "' --set WebRequestManager._nope=1");
    EXPECT_EQ(run.exitCode, 2) << run.output;
    EXPECT_NE(run.output.find("WebRequestManager has no field \"_nope\""), std::string::npos) << run.output;
}

TEST(AppTest, HelpShowsTheUsage) {
    RunResult run = RunApp("--help");
    EXPECT_EQ(run.exitCode, 0);
    for (const char* option : {"--headless", "--frames N", "--data-dir DIR", "--content DIR", "--set C.f=VALUE",
                               "--scene NAME", "--check-content"})
        EXPECT_NE(run.output.find(option), std::string::npos) << option;
}

TEST(AppTest, TheContentCheckPassesOnTheAppContentAndFailsOnBrokenContent) {
    RunResult good = RunApp("--check-content");
    EXPECT_EQ(good.exitCode, 0) << good.output;
    EXPECT_NE(good.output.find("Content check passed"), std::string::npos) << good.output;

    // The fixture misspells a field. The message has to lead to it by file, object, component and
    // field; the exit code only has to differ from 0.
    RunResult bad = RunApp("--check-content --content '" SEMILLA_FIXTURES_DIR "/broken'");
    EXPECT_NE(bad.exitCode, 0) << bad.output;
    EXPECT_NE(bad.output.find("broken/scenes/Misspelt.json: objects/Star/components/SpriteRenderer/_spirte: "
                              "SpriteRenderer has no field \"_spirte\""),
              std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find("problem(s) in"), std::string::npos) << bad.output;
}

}  // namespace
