/*
 * Runs the app as a separate process and judges it from outside, by its exit code, its terminal
 * output and its log file. The fixture gives the process a temporary directory that holds both the
 * captured output and the data directory, so a run's traces are read back after it ends, or polled
 * while it is still going. The exit codes expected are 0 for a clean end, 1 for a first scene that
 * cannot be opened and 2 for wrong options. The safe area is the exception: it is tested in this
 * process, on a platform created directly.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "engine/sdl/sdl_platform.hpp"
#include "support/app_process.hpp"
#include "support/temp_dir.hpp"

namespace {

// A file that does not exist yet reads as an empty string, which lets a test poll the log before
// the app has created it.
std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

class WindowRunTest : public ::testing::Test {
protected:
    // Blocks until the process ends and returns its exit code, so the output is complete when the
    // caller reads it. A failed start is recorded with EXPECT, because ASSERT cannot be used in a
    // function that returns a value.
    int Run(std::vector<std::string> arguments) {
        testing_support::AppProcess app(std::move(arguments), OutputFile());
        EXPECT_TRUE(app.Started());
        return app.Wait();
    }
    std::filesystem::path OutputFile() const { return _dir / "output.txt"; }
    std::string Output() const { return ReadFile(OutputFile()); }
    std::string DataDir() const { return (_dir / "data").string(); }
    std::string Log() const { return ReadFile(_dir / "data" / "semilla.log"); }

    testing_support::TempDir _dir;
};

TEST_F(WindowRunTest, WithoutHeadlessTheAppRunsInAWindowAndLogsToTheTerminalAndItsFile) {
    EXPECT_EQ(Run({"--window", "320x200", "--frames", "5", "--scene", "Sample", "--data-dir", DataDir()}), 0)
        << Output();
    for (const char* text : {"in a window", "Window renderer: ", "Scene \"Sample\" loaded",
                                    "Window run ended after 5 frames"}) {
        EXPECT_NE(Output().find(text), std::string::npos) << text << " in\n" << Output();
        EXPECT_NE(Log().find(text), std::string::npos) << text << " in\n" << Log();
    }
}

TEST_F(WindowRunTest, AnInterruptClosesTheWindowCleanlyAndSaysSo) {
    // No frame count is given, so that the signal is what ends this run.
    testing_support::AppProcess app({"--window", "320x200", "--scene", "Sample", "--data-dir", DataDir()}, OutputFile());
    ASSERT_TRUE(app.Started());
    // The app's own start-up runs on the wall clock; this only bounds the wait for it.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The signal must not arrive during start-up, so the log is polled every 20 milliseconds until
    // the scene is reported as loaded.
    while (Log().find("Scene \"Sample\" loaded") == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The loop also ends when the deadline passes, so the message is looked for once more before
    // the signal is sent.
    ASSERT_NE(Log().find("Scene \"Sample\" loaded"), std::string::npos) << Output();
    app.Interrupt();
    EXPECT_EQ(app.Wait(), 0) << Output();
    // The log has to name the signal as the reason for the end, and not also claim that the window
    // was closed.
    EXPECT_NE(Log().find("frames (stopped by SIGINT)"), std::string::npos) << Log();
    EXPECT_EQ(Log().find("the window was closed"), std::string::npos) << Log();
}

TEST_F(WindowRunTest, AFirstSceneThatCannotBeOpenedFails) {
    EXPECT_EQ(Run({"--window", "320x200", "--frames", "3", "--scene", "Nowhere", "--data-dir", DataDir()}), 1);
    EXPECT_NE(Output().find("The first scene \"Nowhere\" could not be opened"), std::string::npos) << Output();
}

TEST_F(WindowRunTest, BadWindowOptionsGetTheUsage) {
    // The sizes fail for a zero side, a missing height and a third number; the insets fail for
    // three values, five values and a negative one. The window options are well formed but
    // contradict --headless.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--window", "0x200"}, "--window needs a size such as 1280x800"},
        {{"--window", "1280"}, "--window needs a size"},
        {{"--window", "1280x800x2"}, "--window needs a size"},
        {{"--headless", "--frames", "1", "--window", "320x200"}, "--window and --fullscreen need the window"},
        {{"--headless", "--frames", "1", "--fullscreen"}, "--window and --fullscreen need the window"},
        {{"--safe-area-insets", "0,0,80"}, "--safe-area-insets needs four whole numbers"},
        {{"--safe-area-insets", "0,0,80,0,0"}, "--safe-area-insets needs four whole numbers"},
        {{"--safe-area-insets", "0,-1,80,0"}, "--safe-area-insets needs four whole numbers"},
    };
    for (const auto& [arguments, message] : cases) {
        EXPECT_EQ(Run(arguments), 2) << arguments.front();
        EXPECT_NE(Output().find(message), std::string::npos) << Output();
        EXPECT_NE(Output().find("Usage: semilla"), std::string::npos) << Output();
    }
}

TEST(SdlPlatformSafeArea, InsetsCutTheWindowAndNeverGoNegative) {
    struct Case {
        float left, right, top, bottom;
        engine::Rect expected;
    };
    testing_support::TempDir data;
    // The rectangle starts at the left and bottom insets, since y grows upwards. Insets 10, 20,
    // 30, 40 give a width of 320 - 10 - 20 = 290 and a height of 200 - 30 - 40 = 130. Insets
    // larger than the window, 400 and 250, stop at its edges (320, 200) and leave a size of zero.
    for (const Case& c : {Case{0, 0, 0, 0, {0, 0, 320, 200}}, Case{10, 20, 30, 40, {10, 40, 290, 130}},
                          Case{0, 0, 80, 0, {0, 0, 320, 120}}, Case{400, 0, 0, 250, {320, 200, 0, 0}}}) {
        engine::SdlOptions options;
        options.width = 320;
        options.height = 200;
        options.dataPath = data.Str();
        options.insetLeft = c.left;
        options.insetRight = c.right;
        options.insetTop = c.top;
        options.insetBottom = c.bottom;
        auto platform = engine::SdlPlatform::Create(options);
        ASSERT_NE(platform, nullptr);
        EXPECT_EQ(platform->SafeArea(), c.expected) << c.left << "," << c.right << "," << c.top << "," << c.bottom;
    }
}

}  // namespace
