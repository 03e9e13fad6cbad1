#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.hpp"

namespace {

struct RunResult {
    int exitCode = -1;
    std::string output;  // standard output and error together
};

// Runs the app with `arguments` (already quoted where needed), optionally after `environment`.
RunResult RunApp(const std::string& arguments, const std::string& environment = "") {
    const std::string command = environment + " '" SEMILLA_EXECUTABLE "' " + arguments + " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) result.output.append(buffer, n);
    const int status = pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(AppTest, AHeadlessRunOfSomeFramesExitsCleanlyAndLogsToItsDataFolder) {
    testing_support::TempDir data;
    const auto dataDir = data / "nested/data";
    RunResult run = RunApp("--headless --frames 5 --scene Sample --data-dir '" + dataDir.string() + "'");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    const std::string log = ReadFile(dataDir / "semilla.log");
    EXPECT_NE(log.find("Scene \"Sample\" loaded"), std::string::npos) << log;
    EXPECT_NE(log.find("Headless run ended after 5 frames"), std::string::npos) << log;
    EXPECT_NE(run.output.find("Headless run ended after 5 frames"), std::string::npos) << run.output;
}

TEST(AppTest, TheDefaultDataFolderIsPerUser) {
    testing_support::TempDir xdg;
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

    RunResult bad = RunApp("--check-content --content '" SEMILLA_FIXTURES_DIR "/broken'");
    EXPECT_NE(bad.exitCode, 0) << bad.output;
    EXPECT_NE(bad.output.find("broken/scenes/Misspelt.json: objects/Star/components/SpriteRenderer/_spirte: "
                              "SpriteRenderer has no field \"_spirte\""),
              std::string::npos)
        << bad.output;
    EXPECT_NE(bad.output.find("problem(s) in"), std::string::npos) << bad.output;
}

}  // namespace
