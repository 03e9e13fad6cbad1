/*
 * Writes small PNG files into a temporary directory and loads them back with LoadSprite. Intact
 * files must return the same pixels, size and path; damaged or missing ones must give null and an
 * error naming the file. The damaged picture is cut from one the test has just written.
 */
#include "engine/render/png.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "engine/core/log.hpp"
#include "engine/render/render_target.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::LogLevel;

class PngTest : public ::testing::Test {
protected:
    testing_support::TempDir dir;
    engine::LogCapture log;
};

TEST_F(PngTest, LoadsRgbaPixelsTopRowFirst) {
    // 3 × 2: top row red, green, blue; bottom row half-transparent white, black, clear.
    const std::uint8_t pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                                   255, 255, 255, 128, 0, 0, 0, 255, 0, 0, 0, 0};
    // RGBA32 means the bytes lie in the order R, G, B, A on any platform, as in the array above.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    ASSERT_NE(surface, nullptr);
    // Copied row by row because the surface's pitch may exceed the 3 × 4 = 12 bytes of a row.
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch, pixels + y * 12, 12);
    const std::string path = (dir / "tiles.png").string();
    ASSERT_EQ(IMG_SavePNG(surface, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(surface);

    auto sprite = engine::LoadSprite(path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->path, path);
    EXPECT_EQ(sprite->width, 3);
    EXPECT_EQ(sprite->height, 2);
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 100.0f);
    // Byte for byte, so the white pixel with alpha 128 must keep 255 in its colour channels.
    EXPECT_EQ(sprite->rgba, std::vector<std::uint8_t>(std::begin(pixels), std::end(pixels)));
}

TEST_F(PngTest, MissingOrDamagedFilesGiveNoSprite) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 16, 16, 32, SDL_PIXELFORMAT_RGBA32);
    const std::string good = (dir / "good.png").string();
    ASSERT_EQ(IMG_SavePNG(surface, good.c_str()), 0);
    SDL_FreeSurface(surface);
    std::ifstream in(good, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so a cut at 40 leaves the size
    // readable but the pixel data missing.
    for (auto [name, contents] : {std::pair<const char*, std::string>{"empty.png", ""},
                                  {"text.png", "not a picture"},
                                  {"cut.png", bytes.substr(0, 40)}}) {
        const std::string path = (dir / name).string();
        std::ofstream(path, std::ios::binary) << contents;
        // Keeps an earlier case's message from satisfying this one.
        log.Clear();
        EXPECT_EQ(engine::LoadSprite(path), nullptr) << name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot load sprite " + path)) << name;
    }
    log.Clear();
    EXPECT_EQ(engine::LoadSprite((dir / "absent.png").string()), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "absent.png"));
}

}  // namespace
