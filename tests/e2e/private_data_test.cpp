// What a run leaves on the disk is its user's only: the data folder holds children's names
// and birth dates, the key folder the key of the session token.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "flow_fixture.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* k_ChooseMath = R"([
    {"type": "press", "path": "Canvas/SafeArea/EvaluationTypePage/Panel/MathButton"},
    {"type": "waitForScene", "scene": "VideoScene", "timeout": 5}])";

std::string Octal(fs::perms mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode));
    return text;
}

// Every folder 0700 and every file 0600, from `folder` down.
void ExpectOwnerOnly(const fs::path& folder) {
    EXPECT_EQ(Octal(fs::status(folder).permissions()), "0700") << folder;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        EXPECT_EQ(Octal(entry.status().permissions()), entry.is_directory() ? "0700" : "0600") << entry.path();
}

using PrivateDataTest = AppFlowTest;

// A data folder that an older run left open to others (0755, its log 0644) is closed at
// start-up, and the log with it; what the run creates (database, journal, key) is
// private too.
TEST_F(PrivateDataTest, ARunThatStoresAnEvaluationLeavesNothingOthersCanRead) {
    fs::create_directories(DataDir());
    fs::permissions(DataDir(), fs::perms(0755));
    std::ofstream(DataDir() / "semilla.log") << "an older run\n";
    fs::permissions(DataDir() / "semilla.log", fs::perms(0644));

    AppRun run = Play({"sign_in/researcher.json", "main_menu/fill_form.json", k_ChooseMath});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_NE(run.output.find("could be read by other users; it is now its owner's only"), std::string::npos)
        << run.output;
    EXPECT_TRUE(fs::exists(DataDir() / "semilla.db"));
    ExpectOwnerOnly(DataDir());
    ExpectOwnerOnly(DataDir().string() + "-keys");
    EXPECT_EQ(EvaluationRows().size(), 1u) << "the evaluation was stored";
}

}  // namespace
}  // namespace e2e
