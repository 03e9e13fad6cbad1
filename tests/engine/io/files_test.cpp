#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/files.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::Files;
namespace fs = std::filesystem;

fs::perms Mode(const fs::path& path) { return fs::symlink_status(path).permissions() & fs::perms::mask; }
fs::perms Octal(unsigned mode) { return static_cast<fs::perms>(mode); }

void MakeFile(const fs::path& path, unsigned mode) {
    std::ofstream(path) << "x";
    fs::permissions(path, Octal(mode));
}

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
    EXPECT_EQ(Files::CreatePrivateFolder((dir / "a" / "b").string(), error), Files::FolderResult::Ready);
}

// A media file is read in one piece from the size it announces; a file whose size says
// nothing (a special file reports 0) is still read to its end.
TEST(FilesTest, ReadsAFileWholeWhateverSizeItAnnounces) {
    testing_support::TempDir dir;
    std::string error;
    std::vector<std::uint8_t> large(300 * 1024);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 31 + i / 997);
    const std::string path = (dir / "large.bin").string();
    ASSERT_TRUE(Files::WriteAllBytes(path, large.data(), large.size(), error)) << error;
    EXPECT_EQ(Files::ReadAllBytes(path, error), large);
    ASSERT_EQ(fs::file_size("/proc/self/status"), 0u);
    const auto status = Files::ReadAllText("/proc/self/status", error);
    ASSERT_TRUE(status) << error;
    EXPECT_NE(status->find("Name:"), std::string::npos);
}

// Reading a folder opens fine and then fails with EISDIR, which the stream library
// reports by throwing; the helper must turn that into an error instead.
TEST(FilesTest, AReadErrorIsReportedNotThrown) {
    testing_support::TempDir dir;
    std::string error;
    EXPECT_FALSE(Files::ReadAllBytes(dir.Str(), error));
    EXPECT_FALSE(error.empty());
}

// The data and key folders hold children's names and the session key: other users lose
// every right on them.
class PrivateFolderTest : public testing::Test {
protected:
    testing_support::TempDir dir;
    std::string error;
};

TEST_F(PrivateFolderTest, ANewFolderIsMadeForItsOwnerOnly) {
    for (const char* name : {"new/nested/data", "slash/data/"}) {
        const fs::path folder = dir / name;
        EXPECT_EQ(Files::CreatePrivateFolder(folder.string(), error), Files::FolderResult::Ready) << error;
        EXPECT_EQ(Mode(folder), Octal(0700)) << name;
    }
}

// Closing the folder puts its files out of other users' reach; their own modes are left
// alone, so a data folder named by mistake (a home folder) keeps its files as they were.
TEST_F(PrivateFolderTest, AnOpenFolderIsClosedAndWhatItHoldsIsLeftAsItWas) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    for (unsigned mode : {0755u, 0750u, 0701u}) {
        fs::permissions(data, Octal(mode));
        MakeFile(data / "notes.txt", 0644);
        EXPECT_EQ(Files::CreatePrivateFolder(data.string(), error), Files::FolderResult::Tightened) << error;
        EXPECT_EQ(Mode(data), Octal(0700)) << std::oct << mode;
        EXPECT_EQ(Mode(data / "notes.txt"), Octal(0644));
        EXPECT_EQ(Files::CreatePrivateFolder(data.string(), error), Files::FolderResult::Ready) << "already closed";
    }
}

TEST_F(PrivateFolderTest, AFileInTheFoldersPlaceFails) {
    MakeFile(dir / "file", 0644);
    EXPECT_EQ(Files::CreatePrivateFolder((dir / "file").string(), error), Files::FolderResult::Failed);
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;
    EXPECT_EQ(Files::CreatePrivateFolder((dir / "file" / "data").string(), error), Files::FolderResult::Failed);
    EXPECT_NE(error.find("cannot create"), std::string::npos) << error;
}

TEST_F(PrivateFolderTest, MakePrivateClosesOneFile) {
    MakeFile(dir / "semilla.log", 0664);
    EXPECT_TRUE(Files::MakePrivate((dir / "semilla.log").string(), error)) << error;
    EXPECT_EQ(Mode(dir / "semilla.log"), Octal(0600));
    EXPECT_FALSE(Files::MakePrivate((dir / "missing").string(), error));
    EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
