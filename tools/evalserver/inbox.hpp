#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace evalserver {

inline constexpr std::string_view k_DocumentFileName = "evaluation.json";
// {"user_id":N,"fingerprint":"…"}: whose upload it is and the fingerprint of its content.
// Written last, so a folder without it holds an upload that was cut short.
inline constexpr std::string_view k_UploadInfoFileName = "upload.json";

// Where one accepted upload was stored. image and audio are empty when not sent.
struct StoredUpload {
    std::string platform;
    int userId = 0;
    std::filesystem::path folder;
    std::filesystem::path document;
    std::filesystem::path image;
    std::filesystem::path audio;
};

struct UploadFile {
    std::string name;
    std::string bytes;
};

// True for a bare file name that stays inside the folder it is joined to: not empty,
// not "." or "..", no directory separator and no control character.
bool IsPlainFileName(std::string_view name);
// True for the names of the files that the server itself writes into an upload's folder.
bool IsReservedFileName(std::string_view name);

// The folder that receives uploads: <root>/<platform>/<NNNN>/ holds the document as
// evaluation.json, the image and audio under the names the client sent, and upload.json.
// Numbers continue after the folders already there. Each file is written and flushed
// under a temporary name in the same folder, then renamed, so no file ever holds less
// than it should under its own name. Not thread-safe; its owner serialises calls.
//
// It also knows which content it holds: the fingerprint of every complete upload, those
// stored before it was made included, so that an upload sent again can be recognised.
class Inbox {
public:
    explicit Inbox(std::filesystem::path root);

    const std::filesystem::path& Root() const { return _root; }

    // Creates the folder and learns the fingerprints of the uploads already in it.
    bool Prepare(std::string& error);

    // File names must already be plain (IsPlainFileName), not reserved and distinct from
    // each other. On failure nothing is left behind.
    std::optional<StoredUpload> Store(const std::string& platform, int userId, std::string_view document,
                                      const std::optional<UploadFile>& image,
                                      const std::optional<UploadFile>& audio, std::string& error);

    // The folder of a complete upload still in the inbox whose platform, user, document
    // and files (names and bytes) are all the same as these, if there is one.
    std::optional<std::filesystem::path> FindIdentical(const std::string& platform, int userId,
                                                       std::string_view document,
                                                       const std::optional<UploadFile>& image,
                                                       const std::optional<UploadFile>& audio) const;

private:
    std::optional<std::filesystem::path> CreateUploadFolder(const std::string& platform, std::string& error);
    void LearnStoredFingerprints();

    std::filesystem::path _root;
    std::map<std::string, int> _nextNumber;
    std::map<std::string, std::filesystem::path> _byFingerprint;
};

}  // namespace evalserver
