/*
 * Asks an asset cache for files by type and relative path, then looks at the shared object it
 * returns or at the text it leaves in the error string. The fixture gives each test a fresh cache
 * over a content folder, with the standard loaders already added. Tests that need a damaged file,
 * a sound or a sidecar write it into that folder before loading it. Two tests read the app's own
 * content instead, one through a second cache and one by calling the loaders directly.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_file.hpp"
#include "engine/audio/ogg_vorbis.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_target.hpp"
#include "engine/scene_data/asset_cache.hpp"
#include "engine/scene_data/asset_loaders.hpp"
#include "engine/video/video_clip.hpp"
#include "support/content_folder.hpp"

namespace {

using engine::AssetCache;

class AssetCacheTest : public testing::Test {
protected:
    AssetCacheTest() : cache(content.Dir()) { engine::AddStandardLoaders(cache); }

    // Members are built in the order they are declared, so the folder has to stay above the cache,
    // which takes its path on construction.
    scene_data_test::ContentFolder content;
    AssetCache cache;
    std::string error;
};

TEST_F(AssetCacheTest, LoadsEachAssetOncePerType) {
    auto sprite = cache.Load<engine::Sprite>("sprites/star.png", error);
    ASSERT_NE(sprite, nullptr) << error;
    // Compares pointers: the second load must give the very same object, not an equal copy.
    EXPECT_EQ(cache.Load<engine::Sprite>("sprites/star.png", error), sprite);
    // No sidecar is written in this test, so this is the scale a sprite has before one changes it.
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 100.0f);
    EXPECT_GT(sprite->width, 0);
    EXPECT_GT(sprite->height, 0);
    EXPECT_TRUE(sprite->pixelsInFile) << "its pixels wait in the file until it is drawn";
    // A second loader for the same file is a different asset.
    EXPECT_EQ(cache.Load<engine::AudioClip>("sprites/star.png", error), nullptr);
}

TEST_F(AssetCacheTest, DecodesEveryAppAssetType) {
    const std::filesystem::path app(SEMILLA_CONTENT_DIR);
    // The fixture's cache looks in the test folder, so the app's files need a cache of their own,
    // with its own loaders.
    AssetCache appCache(app.string());
    engine::AddStandardLoaders(appCache);

    auto ogg = appCache.Load<engine::AudioClip>("audio/sfx/tap.ogg", error);
    ASSERT_NE(ogg, nullptr) << error;
    EXPECT_GT(ogg->Length(), 0.0f);

    auto video = appCache.Load<engine::VideoClip>("video/sample.ogv", error);
    ASSERT_NE(video, nullptr) << error;
    EXPECT_GT(video->Duration(), 0.0);
    EXPECT_EQ(video->Width() % 16, 0);

    auto font = appCache.Load<engine::Font>("fonts/DejaVuSans.ttf", error);
    ASSERT_NE(font, nullptr) << error;
    // The font keeps the full path, content folder included, and not the relative one it was asked
    // for by.
    EXPECT_EQ(font->path, (app / "fonts/DejaVuSans.ttf").string());
}

// Loading reads only what finds a missing or damaged file, so the content check does not
// decode pictures and sounds whole; this decodes every one the app ships.
TEST_F(AssetCacheTest, EveryAppPictureAndSoundDecodesWhole) {
    int pictures = 0, sounds = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(SEMILLA_CONTENT_DIR)) {
        const std::string file = entry.path().string();
        const std::string extension = entry.path().extension().string();
        // The match is exact and case-sensitive, so a file ending in ".PNG" would be passed over.
        if (extension == ".png") {
            EXPECT_NE(engine::LoadSprite(file), nullptr) << file;
            ++pictures;
        } else if (extension == ".ogg") {
            auto clip = engine::LoadAudioClip(file);
            // The clip is used below, so a null one has to end the test here; a bad picture only
            // records a failure and the walk goes on.
            ASSERT_NE(clip, nullptr) << file;
            auto decoder = engine::OggVorbisReader::Open(file, error);
            ASSERT_NE(decoder, nullptr) << file << ": " << error;
            EXPECT_EQ(clip->Frames(), decoder->Frames()) << file << ": its last page gives the decoder's length";
            ++sounds;
        }
    }
    // Without these two counts an empty folder would pass, as the loop would have checked nothing.
    EXPECT_GT(pictures, 0);
    EXPECT_GT(sounds, 0);
}

TEST_F(AssetCacheTest, DecodesWavClips) {
    // 0.1 s of 16-bit mono silence at 8 kHz.
    const int frames = 800;
    std::string wav = "RIFF";
    // WAV numbers are little-endian, so the lowest byte goes first: 8000 is 0x1F40 and is written
    // as 40 1F 00 00.
    auto put32 = [&wav](std::uint32_t v) { for (int i = 0; i < 4; ++i) wav += static_cast<char>((v >> (8 * i)) & 0xFF); };
    auto put16 = [&wav](std::uint16_t v) { wav += static_cast<char>(v & 0xFF); wav += static_cast<char>(v >> 8); };
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk, 8 of the
    // data header and the samples, so 36 + 1600 = 1636.
    put32(36 + frames * 2);
    wav += "WAVEfmt ";
    // In order: chunk size, PCM, one channel, sample rate, bytes per second (8000 * 2), bytes per
    // frame and bits per sample. They must agree with each other and with the data size below.
    put32(16); put16(1); put16(1); put32(8000); put32(16000); put16(2); put16(16);
    wav += "data";
    put32(frames * 2);
    wav += std::string(frames * 2, '\0');
    content.Write("audio/silence.wav", wav);

    auto clip = cache.Load<engine::AudioClip>("audio/silence.wav", error);
    ASSERT_NE(clip, nullptr) << error;
    // The length is in frames, not bytes: 1600 bytes at 2 bytes a frame make 800.
    EXPECT_EQ(clip->Frames(), static_cast<std::size_t>(frames));
    EXPECT_EQ(clip->Frequency(), 8000);
}

TEST_F(AssetCacheTest, ASidecarSetsPixelsPerUnit) {
    // The sidecar's name is the whole file name plus ".json". It is written before the first load,
    // because a repeated load hands back the sprite already made.
    content.Write("sprites/star.png.json", R"({"pixelsPerUnit": 256})");
    auto sprite = cache.Load<engine::Sprite>("sprites/star.png", error);
    ASSERT_NE(sprite, nullptr) << error;
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 256.0f);
}

TEST_F(AssetCacheTest, FailuresNameTheFile) {
    // The copy is a sound picture, so its load can fail on the sidecar alone.
    std::filesystem::copy_file(std::filesystem::path(content.Dir()) / "sprites/star.png",
                               std::filesystem::path(content.Dir()) / "sprites/sized.png");
    content.Write("sprites/sized.png.json", R"({"pixelsPerUnit": "big"})");
    content.Write("sprites/broken.png", "not a picture");
    content.Write("fonts/broken.ttf", "not a font");
    content.Write("audio/broken.ogg", "not a sound");
    struct Case {
        std::type_index type;
        const char* path;
        const char* message;
    };
    // The table mixes absent files, damaged ones, paths that lead out of the folder and a type
    // without a loader. The last row names a picture that exists, so the refusal must come from
    // the type.
    const Case cases[] = {
        {typeid(engine::Sprite), "sprites/none.png", "missing asset \"sprites/none.png\""},
        {typeid(engine::Sprite), "sprites/broken.png", "damaged asset \"sprites/broken.png\""},
        {typeid(engine::Sprite), "sprites/sized.png", "sidecar"},
        {typeid(engine::Font), "fonts/broken.ttf", "not a TrueType font"},
        {typeid(engine::AudioClip), "audio/broken.ogg", "damaged asset \"audio/broken.ogg\""},
        {typeid(engine::AudioClip), "audio/none.ogg", "missing asset \"audio/none.ogg\""},
        {typeid(engine::Sprite), "/etc/passwd", "not a path inside the content folder"},
        {typeid(engine::Sprite), "sprites/../../x.png", "not a path inside the content folder"},
        {typeid(int), "sprites/star.png", "no loader"},
    };
    for (const auto& c : cases) {
        // A message left by the previous case could otherwise satisfy the search below.
        error.clear();
        EXPECT_EQ(cache.Load(c.type, c.path, error), nullptr) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.path << ": " << error;
    }
}

TEST_F(AssetCacheTest, AFailureIsNotKept) {
    // The same path is asked for before and after the file appears. If the cache remembered the
    // null result, the second load would fail too.
    EXPECT_EQ(cache.Load<engine::Sprite>("sprites/later.png", error), nullptr);
    std::filesystem::copy_file(std::filesystem::path(content.Dir()) / "sprites/star.png",
                               std::filesystem::path(content.Dir()) / "sprites/later.png");
    EXPECT_NE(cache.Load<engine::Sprite>("sprites/later.png", error), nullptr) << error;
}

}  // namespace
