#include <gtest/gtest.h>

#include <string>

#include "engine/core/log.hpp"
#include "engine/io/files.hpp"
#include "engine/io/key_store.hpp"
#include "support/temp_dir.hpp"

namespace {

class KeyStoreTest : public testing::Test {
protected:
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
    EXPECT_NE(keys.Seal(secret), sealed);
    EXPECT_EQ(keys.Open(*keys.Seal("")), "");

    engine::KeyStore other((dir / "other").string());
    EXPECT_FALSE(other.Open(*sealed));  // no key there, and none is made by opening
    EXPECT_FALSE(engine::Files::Exists(other.KeyPath()));
    ASSERT_TRUE(other.Seal("x"));
    EXPECT_FALSE(other.Open(*sealed));  // a different key
}

TEST_F(KeyStoreTest, DamagedSealedTextsDoNotOpen) {
    std::string sealed = *keys.Seal("secret");
    std::string flipped = sealed;
    flipped[30] = flipped[30] == 'A' ? 'B' : 'A';
    for (const std::string& text : {std::string(), std::string("not base64 !"), std::string("AAAA"), flipped,
                                    sealed.substr(0, sealed.size() - 4)})
        EXPECT_FALSE(keys.Open(text)) << text;
}

TEST_F(KeyStoreTest, DamagedKeyFileIsLoggedAndUsedForNothing) {
    ASSERT_TRUE(keys.Seal("secret"));
    std::string error;
    ASSERT_TRUE(engine::Files::WriteAllBytes(keys.KeyPath(), "short", 5, error));
    engine::LogCapture log;
    EXPECT_FALSE(keys.Seal("secret"));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "is damaged"));
}

}  // namespace
