#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::Files;

TEST(FilesTest, JoinsPathsAndTakesFileNames) {
    struct Case {
        const char* folder;
        const char* name;
        const char* joined;
    };
    for (const auto& c : {Case{"/data", "a.ogg", "/data/a.ogg"}, Case{"/data/", "a.ogg", "/data/a.ogg"},
                          Case{"/data", "/a.ogg", "/data/a.ogg"}, Case{"", "a.ogg", "a.ogg"}})
        EXPECT_EQ(Files::Combine(c.folder, c.name), c.joined);
    struct NameCase {
        const char* path;
        const char* name;
    };
    for (const auto& c : {NameCase{"/data/Screenshot_1.jpeg", "Screenshot_1.jpeg"}, NameCase{"Audio.ogg", "Audio.ogg"},
                          NameCase{"C:\\x\\y.wav", "y.wav"}, NameCase{"/data/", ""}, NameCase{"", ""}})
        EXPECT_EQ(Files::FileName(c.path), c.name);
}

TEST(FilesTest, WritesReadsAndDeletes) {
    testing_support::TempDir dir;
    std::string path = (dir / "bytes.bin").string();
    std::string error;
    const std::vector<std::uint8_t> bytes = {0, 1, 2, 255, 0, 7};
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_FALSE(Files::ReadAllBytes(path, error));
    EXPECT_NE(error.find("file not found"), std::string::npos);
    ASSERT_TRUE(Files::WriteAllBytes(path, bytes.data(), bytes.size(), error)) << error;
    EXPECT_TRUE(Files::Exists(path));
    EXPECT_EQ(Files::ReadAllBytes(path, error), bytes);
    EXPECT_EQ(Files::Delete(path, error), Files::DeleteResult::Deleted);
    EXPECT_FALSE(Files::Exists(path));
    EXPECT_EQ(Files::Delete(path, error), Files::DeleteResult::NotFound);
    EXPECT_EQ(Files::Delete("", error), Files::DeleteResult::NotFound);
    EXPECT_FALSE(Files::Exists(dir.Str()));  // a folder is not a file
    EXPECT_FALSE(Files::WriteAllBytes((dir / "no" / "x").string(), bytes.data(), bytes.size(), error));
    EXPECT_TRUE(Files::CreateDirectories((dir / "a" / "b").string(), error));
}

// Reading a folder opens fine and then fails with EISDIR, which the stream library
// reports by throwing; the helper must turn that into an error instead.
TEST(FilesTest, AReadErrorIsReportedNotThrown) {
    testing_support::TempDir dir;
    std::string error;
    EXPECT_FALSE(Files::ReadAllBytes(dir.Str(), error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
