/*
 * Seals secrets with a KeyStore, opens them again, and then spoils either the sealed text or the
 * key on disk to see what still opens. The fixture gives a test its own temporary folder, and a
 * second KeyStore on the same folder stands for a later run of the program. The parameterized part
 * damages or exposes the key file, lets a seal or an open discover it, and checks the replacement
 * key, its permissions and the log. Sealing creates a key when there is none, so the order of Seal
 * and Open calls matters throughout.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/key_store.hpp"
#include "support/temp_dir.hpp"

namespace {

namespace fs = std::filesystem;

class KeyStoreTest : public testing::Test {
protected:
    // Declared before the store because the store's path is built from it; members are initialized
    // in this order and destroyed in reverse.
    testing_support::TempDir dir;
    engine::KeyStore keys{(dir / "keys").string()};
};

TEST_F(KeyStoreTest, SealedSecretsOpenAgainWithTheSameKeyOnly) {
    const std::string secret = "17|tökén with \"quotes\" and \0 inside";
    auto sealed = keys.Seal(secret);
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->find("tökén"), std::string::npos);
    EXPECT_EQ(keys.Open(*sealed), secret);
    EXPECT_EQ(engine::KeyStore(keys.Folder()).Open(*sealed), secret);  // the key file persists
    // Sealing the same secret twice gives different texts, so sealed texts cannot be compared to
    // tell whether their secrets are equal.
    EXPECT_NE(keys.Seal(secret), sealed);
    // An empty secret is a valid one: it opens to an empty string, which differs from the empty
    // optional of a failed open.
    EXPECT_EQ(keys.Open(*keys.Seal("")), "");

    engine::KeyStore other((dir / "other").string());
    EXPECT_FALSE(other.Open(*sealed));  // no key there, and none is made by opening
    EXPECT_FALSE(engine::Files::Exists(other.KeyPath()));
    // Sealing gives the other store a key of its own, so the next refusal comes from a mismatch
    // and not from an absent key.
    ASSERT_TRUE(other.Seal("x"));
    EXPECT_FALSE(other.Open(*sealed));  // a different key
}

TEST_F(KeyStoreTest, DamagedSealedTextsDoNotOpen) {
    std::string sealed = *keys.Seal("secret");
    std::string flipped = sealed;
    // Picks a letter that differs from the one there, so the text surely changes while staying
    // within the base64 alphabet.
    flipped[30] = flipped[30] == 'A' ? 'B' : 'A';
    // Dropping four characters removes one whole base64 group, so the shortened text is refused
    // for its missing bytes and not for a broken group.
    for (const std::string& text : {std::string(), std::string("not base64 !"), std::string("AAAA"), flipped,
                                    sealed.substr(0, sealed.size() - 4)})
        EXPECT_FALSE(keys.Open(text)) << text;
}

fs::perms Mode(const std::string& path) { return fs::status(path).permissions() & fs::perms::mask; }

// Returns void because ASSERT_TRUE needs it; a failed write marks the test as failed but returns
// from this helper alone.
void Write(const std::string& path, std::size_t size) {
    std::string error;
    const std::string bytes(size, 'k');
    ASSERT_TRUE(engine::Files::WriteAllBytes(path, bytes.data(), bytes.size(), error)) << error;
}

// A key that cannot be read, or that other users could read: how it is spoilt, and what
// the store logs when it finds it.
struct UnusableKeyCase {
    const char* name;
    // Runs after a key has been made, so it can rely on the key file and its folder being there.
    std::function<void(const engine::KeyStore& keys)> spoil;
    // Error for a key with the wrong size or kind, Warning for one whose permissions are too open.
    engine::LogLevel level;
    const char* logged;
};
void PrintTo(const UnusableKeyCase& c, std::ostream* os) { *os << c.name; }

class UnusableKeyTest : public KeyStoreTest, public testing::WithParamInterface<UnusableKeyCase> {};

// Whether a sign-in or the start-up finds it first, the key is replaced once, by a new
// private one: the old sealed token counts as no session, and the next one is stored.
TEST_P(UnusableKeyTest, IsReplacedByANewKeyAndWhatItSealedNoLongerOpens) {
    const UnusableKeyCase& c = GetParam();
    // Both rounds use the same store, so the second one spoils the key that replaced the first.
    // This also shows that a replacement is an ordinary, working key.
    for (bool sealFirst : {false, true}) {
        SCOPED_TRACE(sealFirst ? "found by a seal" : "found by an open");
        const std::string old = *keys.Seal("old token");
        c.spoil(keys);
        // Starts after the spoiling and anew in each round, so the count of one below covers just
        // this discovery.
        engine::LogCapture log;
        std::optional<std::string> sealed;
        if (sealFirst) sealed = keys.Seal("new token");
        EXPECT_FALSE(keys.Open(old));
        if (!sealFirst) sealed = keys.Seal("new token");

        ASSERT_TRUE(sealed);
        // A fresh store has to read the key from disk, which proves the replacement was saved and
        // not merely kept in memory.
        EXPECT_EQ(engine::KeyStore(keys.Folder()).Open(*sealed), "new token");
        EXPECT_TRUE(log.Contains(c.level, c.logged)) << c.name;
        EXPECT_EQ(log.Count(c.level), 1) << c.name;
        EXPECT_EQ(fs::file_size(keys.KeyPath()), 32u);
        EXPECT_EQ(Mode(keys.KeyPath()), fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_EQ(Mode(keys.Folder()), fs::perms::owner_all);
    }
}

// The expected modes build on a key file of mode 0600: others_read adds 0004 and gives 0604,
// group_read adds 0040 and gives 0640.
INSTANTIATE_TEST_SUITE_P(
    KeyStore, UnusableKeyTest,
    testing::Values(
        UnusableKeyCase{"31 bytes", [](const auto& keys) { Write(keys.KeyPath(), 31); }, engine::LogLevel::Error,
                        "is damaged (it holds 31 bytes instead of 32); a new key replaces it"},
        UnusableKeyCase{"33 bytes", [](const auto& keys) { Write(keys.KeyPath(), 33); }, engine::LogLevel::Error,
                        "is damaged (it holds 33 bytes instead of 32)"},
        UnusableKeyCase{"empty", [](const auto& keys) { Write(keys.KeyPath(), 0); }, engine::LogLevel::Error,
                        "is damaged (it holds 0 bytes instead of 32)"},
        UnusableKeyCase{"a folder",
                        [](const auto& keys) {
                            // The file has to go first, since a directory cannot be created over
                            // it. The file put inside makes the folder non-empty, so a plain
                            // fs::remove could not clear it away.
                            fs::remove(keys.KeyPath());
                            fs::create_directory(keys.KeyPath());
                            Write(keys.KeyPath() + "/inside", 32);
                        },
                        engine::LogLevel::Error, "is damaged (it is a folder)"},
        UnusableKeyCase{"readable by others",
                        [](const auto& keys) { fs::permissions(keys.KeyPath(), fs::perms::others_read,
                                                               fs::perm_options::add); },
                        engine::LogLevel::Warning, "could be read by other users (mode 0604); a new key replaces it"},
        UnusableKeyCase{"readable by its group",
                        [](const auto& keys) { fs::permissions(keys.KeyPath(), fs::perms::group_read,
                                                               fs::perm_options::add); },
                        engine::LogLevel::Warning, "could be read by other users (mode 0640)"},
        UnusableKeyCase{"in a folder others can read",
                        [](const auto& keys) { fs::permissions(keys.Folder(), fs::perms(0755)); },
                        engine::LogLevel::Warning,
                        "could be read by other users (mode 0755); it is now its owner's only, and a new key "
                        "replaces the one in it"}),
    [](const testing::TestParamInfo<UnusableKeyCase>& info) {
        // GoogleTest allows letters, digits and underscores in these names, so "31 bytes" becomes
        // "31_bytes". Two case names must not become equal this way.
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        return name;
    });

}  // namespace
