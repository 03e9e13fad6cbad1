#include <gtest/gtest.h>

#include <fstream>

#include "inbox.hpp"
#include "received_request.hpp"
#include "test_helpers.hpp"

namespace evalserver {
namespace {

namespace fs = std::filesystem;
using testing::ReadFile;
using testing::TempDir;

struct UrlEncodedCase {
    const char* body;
    std::vector<std::pair<std::string, std::string>> fields;
};

class UrlEncodedForm : public ::testing::TestWithParam<UrlEncodedCase> {};

TEST_P(UrlEncodedForm, DecodesFieldsInOrder) {
    auto fields = ParseUrlEncodedForm(GetParam().body);
    std::vector<std::pair<std::string, std::string>> decoded;
    for (const auto& field : fields) decoded.emplace_back(field.name, field.value);
    EXPECT_EQ(decoded, GetParam().fields);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, UrlEncodedForm,
    ::testing::Values(UrlEncodedCase{"json=%7B%22code%22%3A%22A+1%22%7D&userId=7", {{"json", R"({"code":"A 1"})"}, {"userId", "7"}}},
                      UrlEncodedCase{"userId=7&json=x", {{"userId", "7"}, {"json", "x"}}},
                      UrlEncodedCase{"name=Mu%C3%B1oz", {{"name", "Muñoz"}}},
                      UrlEncodedCase{"a=%zz&b=%4", {{"a", "%zz"}, {"b", "%4"}}},
                      UrlEncodedCase{"&&a=1&", {{"a", "1"}}},
                      UrlEncodedCase{"flag&k=a=b", {{"flag", ""}, {"k", "a=b"}}},
                      UrlEncodedCase{"", {}}));

struct FileNameCase {
    const char* name;
    bool plain;
};

class PlainFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PlainFileName, AcceptsOnlyNamesThatStayInTheirFolder) {
    EXPECT_EQ(IsPlainFileName(GetParam().name), GetParam().plain) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(Names, PlainFileName,
                         ::testing::Values(FileNameCase{"A-17_name.jpg", true}, FileNameCase{"cuento ñ.ogg", true},
                                           FileNameCase{"..jpg", true}, FileNameCase{"", false},
                                           FileNameCase{".", false}, FileNameCase{"..", false},
                                           FileNameCase{"../evil.jpg", false}, FileNameCase{"a/b.jpg", false},
                                           FileNameCase{"/etc/passwd", false}, FileNameCase{"..\\evil.jpg", false},
                                           FileNameCase{"line\nbreak.jpg", false}));

class InboxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(inbox.Prepare(error)) << error; }

    std::optional<StoredUpload> Store(const std::string& platform, std::optional<UploadFile> image = std::nullopt,
                                      std::optional<UploadFile> audio = std::nullopt) {
        return inbox.Store(platform, R"({"code":"A1"})", image, audio, error);
    }

    TempDir dir;
    Inbox inbox{dir.Path() / "inbox"};
    std::string error;
};

TEST_F(InboxTest, KeepsEachUploadInItsOwnNumberedFolderPerPlatform) {
    auto first = Store("morvel", UploadFile{"name.jpg", std::string("\xff\xd8\x00jpeg", 7)}, UploadFile{"story.ogg", "OggS"});
    auto second = Store("morvel");
    auto other = Store("palundra");
    ASSERT_TRUE(first && second && other) << error;

    EXPECT_EQ(first->folder, dir.Path() / "inbox" / "morvel" / "0001");
    EXPECT_EQ(second->folder, dir.Path() / "inbox" / "morvel" / "0002");
    EXPECT_EQ(other->folder, dir.Path() / "inbox" / "palundra" / "0001");
    EXPECT_EQ(ReadFile(first->document), R"({"code":"A1"})");
    EXPECT_EQ(first->document.filename(), k_DocumentFileName);
    EXPECT_EQ(ReadFile(first->image), std::string("\xff\xd8\x00jpeg", 7));
    EXPECT_EQ(ReadFile(first->audio), "OggS");
    EXPECT_TRUE(second->image.empty());
    EXPECT_TRUE(second->audio.empty());
}

TEST_F(InboxTest, NumbersContinueAfterFoldersAlreadyThere) {
    fs::create_directories(dir.Path() / "inbox" / "morvel" / "0001");
    fs::create_directories(dir.Path() / "inbox" / "morvel" / "0002");
    auto stored = Store("morvel");
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->folder.filename(), "0003");
}

TEST_F(InboxTest, ReportsAnInboxThatCannotBeWritten) {
    fs::remove_all(dir.Path() / "inbox");
    std::ofstream(dir.Path() / "inbox") << "a file where the folder was";
    EXPECT_FALSE(Store("morvel"));
    EXPECT_FALSE(error.empty());

    Inbox unnamed{""};
    EXPECT_FALSE(unnamed.Prepare(error));
}

}  // namespace
}  // namespace evalserver
