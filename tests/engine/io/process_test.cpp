/*
 * Checks process-wide settings: core dumps, the umask and the handling of stop signals. Each test
 * first puts the process in a known state or reads the present one, so the change made by
 * engine::Process can be seen. Core limits and signal handling stay changed for whatever runs
 * later in the same process.
 */
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/io/process.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

TEST(ProcessTest, CoreDumpsAreOffAfterwards) {
    // From a process that may dump core as far as its limits allow, so the change shows.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
    // A process may raise its soft limit up to the hard one without privileges.
    limit.rlim_cur = limit.rlim_max;
    ASSERT_EQ(setrlimit(RLIMIT_CORE, &limit), 0);
    ASSERT_EQ(prctl(PR_SET_DUMPABLE, 1, 0, 0, 0), 0);

    std::string error;
    ASSERT_TRUE(engine::Process::DisableCoreDumps(error)) << error;
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &limit), 0);
    EXPECT_EQ(limit.rlim_cur, 0u);
    EXPECT_EQ(limit.rlim_max, 0u) << "the limit cannot be raised again";
    EXPECT_EQ(prctl(PR_GET_DUMPABLE, 0, 0, 0, 0), 0);
}

TEST(ProcessTest, NewFilesAndFoldersAreTheOwnersOnly) {
    testing_support::TempDir dir;
    // Under this mask, 022, a new file would get 0644 and a folder 0755, so the private modes
    // below must come from the call that follows.
    const mode_t before = umask(S_IWGRP | S_IWOTH);
    engine::Process::KeepNewFilesPrivate();
    std::ofstream(dir / "semilla.db") << "x";
    fs::create_directory(dir / "folder");
    umask(before);
    EXPECT_EQ(fs::status(dir / "semilla.db").permissions(), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(dir / "folder").permissions(), fs::perms::owner_all);
}

TEST(ProcessTest, AStopSignalIsNotedOnceThenEndsTheProcessAsUsual) {
    EXPECT_EQ(engine::Process::StopSignal(), "");
    engine::Process::CatchStopSignals();
    for (auto [signal, name] : {std::pair{SIGINT, "SIGINT"}, std::pair{SIGTERM, "SIGTERM"}}) {
        // raise returns after the handler has run, so the name can be read at once.
        ASSERT_EQ(raise(signal), 0);
        EXPECT_EQ(engine::Process::StopSignal(), name);
        struct sigaction now {};
        // With a null new action, sigaction just reports the current one.
        sigaction(signal, nullptr, &now);
        EXPECT_EQ(now.sa_handler, SIG_DFL) << name << ": a second one is not held back";
    }
}

}  // namespace
