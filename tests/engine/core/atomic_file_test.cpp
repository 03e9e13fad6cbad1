// Files written whole or not at all: the final name holds the old file until the new one
// is complete, and nothing of an unfinished file stays behind.

#include "engine/core/atomic_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

// A missing file also reads as an empty string, so callers compare against text that is not empty.
std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class AtomicFileTest : public ::testing::Test {
protected:
    // Gives each test earlier content that must either survive or be replaced as a whole.
    void SetUp() override { std::ofstream(Target(), std::ios::binary) << "the earlier file"; }
    std::string Target() const { return (dir / "picture.jpeg").string(); }
    testing_support::TempDir dir;
};

TEST_F(AtomicFileTest, TheEarlierFileStaysUntilTheNewOneIsCommittedWhole) {
    {
        engine::AtomicFile file(Target());
        ASSERT_FALSE(file.Failed()) << file.Error();
        ASSERT_TRUE(file.Write("new ", 4));
        // Checked between the two writes, when the new content is still incomplete and must not
        // show under the final name.
        EXPECT_EQ(Read(Target()), "the earlier file") << "a crash now leaves the earlier file";
        ASSERT_TRUE(file.Write("content", 7));
        ASSERT_TRUE(file.Commit()) << file.Error();
    }
    // The writer has left its scope, so these checks also cover what its destructor does after a
    // commit.
    EXPECT_EQ(Read(Target()), "new content");
    EXPECT_FALSE(fs::exists(Target() + ".part"));
    // The mask drops special bits such as set-uid; the rest must be exactly 0600, with nothing for
    // group or others.
    EXPECT_EQ(fs::status(Target()).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(AtomicFileTest, AFileThatIsNotCommittedLeavesNothingBehind) {
    {
        // Leaving the scope without Commit makes the destructor discard the partial file.
        engine::AtomicFile file(Target());
        ASSERT_TRUE(file.Write("half", 4));
    }
    EXPECT_EQ(Read(Target()), "the earlier file");
    EXPECT_FALSE(fs::exists(Target() + ".part"));
}

TEST_F(AtomicFileTest, FailuresNameTheFileAndTheSystemsErrorCode) {
    struct Case {
        const char* what;
        std::string path;
        const char* error;
    };
    fs::create_directory(dir / "taken.jpeg");  // a folder cannot be replaced by a file
    // Occupies the name the partial file would use, so it cannot be created.
    fs::create_directory(dir / "blocked.jpeg.part");
    // The closing bracket in the first expected text keeps code 2, no such file or directory, from
    // matching 20 or 21.
    const Case cases[] = {
        {"missing folder", (dir / "missing" / "a.jpeg").string(), "error code 2)"},
        {"partial name taken by a folder", (dir / "blocked.jpeg").string(), "cannot create"},
        {"final name taken by a folder", (dir / "taken.jpeg").string(), "cannot replace"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        engine::AtomicFile file(c.path);
        // The cases fail at different stages; the short circuit folds them into one result and
        // skips Commit after a failed write.
        const bool written = file.Write("x", 1) && file.Commit();
        EXPECT_FALSE(written);
        EXPECT_NE(file.Error().find(c.error), std::string::npos) << file.Error();
        EXPECT_NE(file.Error().find("(error code "), std::string::npos) << file.Error();
    }
    // A refused replacement must leave the folder in place and still remove the partial file.
    EXPECT_TRUE(fs::is_directory(dir / "taken.jpeg"));
    EXPECT_FALSE(fs::exists(dir / "taken.jpeg.part"));
}

}  // namespace
