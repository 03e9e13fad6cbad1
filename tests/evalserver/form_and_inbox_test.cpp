/*
 * Checks the pieces that take in an upload: decoding form fields, judging file names, and storing
 * uploads in an Inbox on disk. The inbox tests share a fixture that prepares an inbox in its own
 * temporary folder and stores for user 7 with one fixed document. They look at the files
 * themselves, since the folder is the lasting record: upload.json marks an upload as complete, and
 * a second Inbox prepared on the same folder has to find what the first one stored.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>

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
void PrintTo(const UrlEncodedCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.body)); }

class UrlEncodedForm : public ::testing::TestWithParam<UrlEncodedCase> {};

TEST_P(UrlEncodedForm, DecodesFieldsInOrder) {
    auto fields = ParseUrlEncodedForm(GetParam().body);
    std::vector<std::pair<std::string, std::string>> decoded;
    for (const auto& field : fields) decoded.emplace_back(field.name, field.value);
    EXPECT_EQ(decoded, GetParam().fields);
}

// The decoding rules by example: "+" becomes a space and %XX a byte, so "A+1" reads "A 1" and
// %C3%B1 gives the two bytes of ñ. A broken escape such as "%zz" or "%4" stays as written, empty
// parts around "&" are skipped, and only the first "=" splits, so "k=a=b" gives k the value "a=b".
INSTANTIATE_TEST_SUITE_P(
    Bodies, UrlEncodedForm,
    ::testing::Values(UrlEncodedCase{"json=%7B%22code%22%3A%22A+1%22%7D&userId=7", {{"json", R"({"code":"A 1"})"}, {"userId", "7"}}},
                      UrlEncodedCase{"userId=7&json=x", {{"userId", "7"}, {"json", "x"}}},
                      UrlEncodedCase{"name=Mu%C3%B1oz", {{"name", "Muñoz"}}},
                      UrlEncodedCase{"a=%zz&b=%4", {{"a", "%zz"}, {"b", "%4"}}},
                      UrlEncodedCase{"&&a=1&", {{"a", "1"}}},
                      UrlEncodedCase{"flag&k=a=b", {{"flag", ""}, {"k", "a=b"}}},
                      UrlEncodedCase{"", {}}),
    [](const auto& info) {
        // Named by the fields the body holds: "json_userId".
        std::string name;
        for (const auto& field : info.param.fields) name += (name.empty() ? "" : "_") + field.first;
        return name.empty() ? std::string("NoFields") : name;
    });

struct FileNameCase {
    const char* name;
    bool plain;
};
void PrintTo(const FileNameCase& c, std::ostream* os) { *os << ::testing::PrintToString(std::string(c.name)); }

// The case name of a file name, its separators spelt out: "../a b.jpg" is "DotDotSlashaSpacebDotjpg".
std::string FileNameCaseName(std::string_view fileName) {
    // Spelling the separators out keeps names apart that one placeholder would merge, such as
    // "../evil.jpg" and "..\evil.jpg"; gtest refuses duplicates.
    static const std::map<char, const char*> k_Words = {
        {'.', "Dot"}, {'/', "Slash"}, {'\\', "Backslash"}, {'\n', "Newline"}, {' ', "Space"}, {'-', "Dash"}};
    std::string name;
    for (char ch : fileName) {
        if (std::isalnum(static_cast<unsigned char>(ch)) || ch == '_')
            name += ch;
        else if (auto word = k_Words.find(ch); word != k_Words.end())
            name += word->second;
        else
            name += '_';
    }
    return name.empty() ? "Empty" : name;
}

class PlainFileName : public ::testing::TestWithParam<FileNameCase> {};

TEST_P(PlainFileName, AcceptsOnlyNamesThatStayInTheirFolder) {
    EXPECT_EQ(IsPlainFileName(GetParam().name), GetParam().plain) << GetParam().name;
}

// Leading dots alone are no reason to refuse: "..jpg" is an ordinary name, while "." and ".." as
// whole names are folders. Both kinds of slash are refused, as is a line break.
INSTANTIATE_TEST_SUITE_P(Names, PlainFileName,
                         ::testing::Values(FileNameCase{"A-17_name.jpg", true}, FileNameCase{"cuento ñ.ogg", true},
                                           FileNameCase{"..jpg", true}, FileNameCase{"", false},
                                           FileNameCase{".", false}, FileNameCase{"..", false},
                                           FileNameCase{"../evil.jpg", false}, FileNameCase{"a/b.jpg", false},
                                           FileNameCase{"/etc/passwd", false}, FileNameCase{"..\\evil.jpg", false},
                                           FileNameCase{"line\nbreak.jpg", false}),
                         [](const auto& info) { return FileNameCaseName(info.param.name); });

class InboxTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(inbox.Prepare(error)) << error; }

    std::optional<StoredUpload> Store(const std::string& platform, std::optional<UploadFile> image = std::nullopt,
                                      std::optional<UploadFile> audio = std::nullopt) {
        return inbox.Store(platform, 7, R"({"code":"A1"})", image, audio, error);
    }

    // Has to stay above inbox, whose initializer reads its path; members are built in this order
    // and destroyed in reverse.
    TempDir dir;
    Inbox inbox{dir.Path() / "inbox"};
    std::string error;
};

TEST_F(InboxTest, KeepsEachUploadInItsOwnNumberedFolderPerPlatform) {
    // The length 7 is given because the bytes hold a zero, at which a plain literal would end
    // after two; the image has to come back byte for byte.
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
    EXPECT_EQ(first->userId, 7);
    EXPECT_TRUE(ReadFile(first->folder / k_UploadInfoFileName).starts_with(R"({"user_id":7,"fingerprint":")"));
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(first->folder)) names.insert(entry.path().filename().string());
    // Compares the exact set, so a leftover temporary file would fail the test too.
    EXPECT_EQ(names, (std::set<std::string>{"evaluation.json", "name.jpg", "story.ogg", "upload.json"}));
    EXPECT_TRUE(second->image.empty());
    EXPECT_TRUE(second->audio.empty());
}

// The kernel kills a process with SIGXFSZ when it writes past its file size limit: a
// store killed half way through the image, at a point the test chooses.
TEST_F(InboxTest, StoreKilledHalfWayLeavesNoShortFileUnderItsName) {
    // 64 KiB against an image of 16 times that, 1 MiB: the 13-byte document fits under the limit
    // and the image does not, so the kill falls during the image.
    const rlim_t limit = 64 * 1024;
    const std::string image(16 * limit, 'j');
    // An ordinary process cannot raise a lowered hard limit again, so the limits are set in a
    // child; its store reaches the parent only through the files.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        rlimit fileSize{limit, limit};
        // The default action of SIGXFSZ dumps core, and this suppresses the core file.
        rlimit noCore{0, 0};
        setrlimit(RLIMIT_FSIZE, &fileSize);
        setrlimit(RLIMIT_CORE, &noCore);
        // An ignored signal stays ignored across fork, and the write would then fail with an error
        // instead of killing the process.
        signal(SIGXFSZ, SIG_DFL);
        Store("morvel", UploadFile{"name.jpg", image});
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "the store was not cut short";

    const fs::path folder = dir.Path() / "inbox" / "morvel" / "0001";
    EXPECT_EQ(ReadFile(folder / k_DocumentFileName), R"({"code":"A1"})");
    EXPECT_FALSE(fs::exists(folder / "name.jpg"));
    // Its absence marks the upload as incomplete, so it must not be written before the files it
    // stands for.
    EXPECT_FALSE(fs::exists(folder / k_UploadInfoFileName));
}

TEST_F(InboxTest, NumbersContinueAfterFoldersAlreadyThere) {
    // Made after SetUp ran Prepare, so Store has to notice folders that appear later; being empty
    // does not free their numbers.
    fs::create_directories(dir.Path() / "inbox" / "morvel" / "0001");
    fs::create_directories(dir.Path() / "inbox" / "morvel" / "0002");
    auto stored = Store("morvel");
    ASSERT_TRUE(stored) << error;
    EXPECT_EQ(stored->folder.filename(), "0003");
}

// The upload that the cases compare with: Store("morvel", k_Image, k_Audio) for user 7.
const UploadFile k_Image{"name.jpg", std::string("\xff\xd8\x00jpeg", 7)};
const UploadFile k_Audio{"story.ogg", "OggS"};

struct IdenticalCase {
    const char* label;
    std::string platform;
    int userId;
    std::string document;
    std::optional<UploadFile> image;
    std::optional<UploadFile> audio;
    bool identical;
};
void PrintTo(const IdenticalCase& c, std::ostream* os) { *os << c.label; }

// Uses WithParamInterface rather than TestWithParam, because InboxTest already brings gtest's Test
// base and a second one would clash.
class IdenticalUpload : public InboxTest, public ::testing::WithParamInterface<IdenticalCase> {};

TEST_P(IdenticalUpload, IsFoundOnlyWhenEveryPartIsTheSame) {
    auto stored = Store("morvel", k_Image, k_Audio);
    ASSERT_TRUE(stored) << error;
    const auto& candidate = GetParam();
    auto found = inbox.FindIdentical(candidate.platform, candidate.userId, candidate.document, candidate.image,
                                     candidate.audio);
    EXPECT_EQ(found, candidate.identical ? std::optional(stored->folder) : std::nullopt);
}

// Each row after the first differs in one respect, so a part left out of the comparison fails
// under its own name. The same bytes under another file name do not match, nor do the same two
// files with their roles swapped.
INSTANTIATE_TEST_SUITE_P(
    Cases, IdenticalUpload,
    ::testing::Values(IdenticalCase{"Same", "morvel", 7, R"({"code":"A1"})", k_Image, k_Audio, true},
                      IdenticalCase{"OtherPlatform", "palundra", 7, R"({"code":"A1"})", k_Image, k_Audio, false},
                      IdenticalCase{"OtherUser", "morvel", 8, R"({"code":"A1"})", k_Image, k_Audio, false},
                      IdenticalCase{"OtherDocument", "morvel", 7, R"({"code":"A2"})", k_Image, k_Audio, false},
                      IdenticalCase{"OtherImageBytes", "morvel", 7, R"({"code":"A1"})",
                                    UploadFile{"name.jpg", "jpeg"}, k_Audio, false},
                      IdenticalCase{"OtherImageName", "morvel", 7, R"({"code":"A1"})",
                                    UploadFile{"other.jpg", k_Image.bytes}, k_Audio, false},
                      IdenticalCase{"WithoutImage", "morvel", 7, R"({"code":"A1"})", std::nullopt, k_Audio, false},
                      IdenticalCase{"EmptyAudio", "morvel", 7, R"({"code":"A1"})", k_Image,
                                    UploadFile{"story.ogg", ""}, false},
                      IdenticalCase{"FilesSwapped", "morvel", 7, R"({"code":"A1"})", k_Audio, k_Image, false}),
    [](const auto& info) { return std::string(info.param.label); });

// A server started again on its inbox still knows what it holds; an upload cut short, or
// taken out of the inbox, is not held.
TEST_F(InboxTest, KnowsTheCompleteUploadsStillInItsFolderAfterARestart) {
    auto kept = Store("morvel", k_Image, k_Audio);
    auto cutShort = Store("morvel", k_Image);
    auto takenOut = Store("palundra", k_Image, k_Audio);
    ASSERT_TRUE(kept && cutShort && takenOut) << error;
    // Leaves the folder as a store killed before it wrote upload.json would, with the document and
    // image in place.
    fs::remove(cutShort->folder / k_UploadInfoFileName);

    Inbox restarted{dir.Path() / "inbox"};
    ASSERT_TRUE(restarted.Prepare(error)) << error;
    const std::string document = R"({"code":"A1"})";
    EXPECT_EQ(restarted.FindIdentical("morvel", 7, document, k_Image, k_Audio), kept->folder);
    EXPECT_EQ(restarted.FindIdentical("morvel", 7, document, k_Image, std::nullopt), std::nullopt);
    EXPECT_EQ(restarted.FindIdentical("palundra", 7, document, k_Image, k_Audio), takenOut->folder);
    // Removed after Prepare, so a lookup cannot rely on what was read at the start and has to
    // notice that the folder is gone.
    fs::remove_all(takenOut->folder);
    EXPECT_EQ(restarted.FindIdentical("palundra", 7, document, k_Image, k_Audio), std::nullopt);
}

TEST_F(InboxTest, ReportsAnInboxThatCannotBeWritten) {
    fs::remove_all(dir.Path() / "inbox");
    // A plain file in the folder's place stops subfolders from being made even for root, whom
    // permission bits would not stop. The temporary stream is closed, and its text written, at the
    // end of the statement.
    std::ofstream(dir.Path() / "inbox") << "a file where the folder was";
    EXPECT_FALSE(Store("morvel"));
    EXPECT_FALSE(error.empty());

    Inbox unnamed{""};
    EXPECT_FALSE(unnamed.Prepare(error));
}

}  // namespace
}  // namespace evalserver
