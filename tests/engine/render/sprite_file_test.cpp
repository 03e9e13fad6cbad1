/*
 * Writes a tiny PNG, opens it as a sprite and draws it with a software renderer, to pin down which
 * faults are found on opening and which only on drawing. Opening checks the file's structure and
 * reads the size; the pixels are decoded at the first draw and kept in a texture. The fixture owns
 * the SDL surface, renderer and render target, and reads the drawn pixels back for comparison. The
 * tests rewrite or cut the file's bytes between those steps.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/render/png.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "support/temp_dir.hpp"

namespace {

using engine::LogLevel;

constexpr int k_Width = 3;
constexpr int k_Height = 2;
// Top row red, green, blue; bottom row white, black, yellow; all opaque.
constexpr std::array<std::uint8_t, k_Width * k_Height * 4> k_Pixels = {
    255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 255};

// A file that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so the
// bytes are on disk before the next call reads them.
void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// Sprites opened from their files and drawn by a software target of the picture's size.
class SpriteFileTest : public ::testing::Test {
protected:
    SpriteFileTest() {
        SDL_Surface* picture = SDL_CreateRGBSurfaceWithFormat(0, k_Width, k_Height, 32, SDL_PIXELFORMAT_RGBA32);
        // Copied row by row because SDL may pad rows: the pitch can be larger than the 12 bytes a
        // row of three pixels needs.
        for (int y = 0; y < k_Height; ++y)
            std::memcpy(static_cast<std::uint8_t*>(picture->pixels) + y * picture->pitch,
                        k_Pixels.data() + y * k_Width * 4, k_Width * 4);
        EXPECT_EQ(IMG_SavePNG(picture, path.c_str()), 0) << IMG_GetError();
        SDL_FreeSurface(picture);
        _screen = SDL_CreateRGBSurfaceWithFormat(0, k_Width, k_Height, 32, SDL_PIXELFORMAT_RGBA32);
        _renderer = SDL_CreateSoftwareRenderer(_screen);
        _target = std::make_unique<engine::SdlRenderTarget>(_renderer);
    }
    ~SpriteFileTest() override {
        // Taken down in reverse order of use: the target draws through the renderer, and the
        // renderer draws into the surface.
        _target.reset();
        SDL_DestroyRenderer(_renderer);
        SDL_FreeSurface(_screen);
    }

    // The screen's RGB pixels after drawing the sprite over black.
    std::vector<std::uint8_t> Drawn(const engine::Sprite& sprite) {
        _target->Clear(engine::Color::Black());
        _target->DrawSprite(sprite, {0, 0, k_Width, k_Height}, engine::Color::White());
        std::vector<std::uint8_t> rgb;
        int width = 0, height = 0;
        EXPECT_TRUE(_target->ReadPixels(rgb, width, height));
        return rgb;
    }
    static std::vector<std::uint8_t> Expected() {
        std::vector<std::uint8_t> rgb;
        // Copies three of each four bytes; the end pointer is one past blue, so alpha is left out
        // to match what ReadPixels returns.
        for (std::size_t i = 0; i < k_Pixels.size(); i += 4) rgb.insert(rgb.end(), &k_Pixels[i], &k_Pixels[i + 3]);
        return rgb;
    }

    testing_support::TempDir dir;
    engine::LogCapture log;
    // Built from the directory, so it must stay declared after it.
    const std::string path = (dir / "tiles.png").string();

private:
    SDL_Surface* _screen = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::unique_ptr<engine::SdlRenderTarget> _target;
};

TEST_F(SpriteFileTest, AnOpenedSpriteHasItsSizeAndIsDecodedOnceWhenFirstDrawn) {
    auto sprite = engine::OpenSprite(path);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->path, path);
    EXPECT_EQ(sprite->width, k_Width);
    EXPECT_EQ(sprite->height, k_Height);
    EXPECT_FLOAT_EQ(sprite->pixelsPerUnit, 100.0f);
    EXPECT_TRUE(sprite->pixelsInFile);
    EXPECT_TRUE(sprite->rgba.empty()) << "nothing is decoded before it is drawn";

    EXPECT_EQ(Drawn(*sprite), Expected());
    // With the file ruined, a second decoding would fail, so an unchanged picture proves that the
    // texture is used.
    Write(path, "no longer a picture");
    EXPECT_EQ(Drawn(*sprite), Expected()) << "drawn again from its texture, not from the file";
    EXPECT_EQ(log.Count(LogLevel::Error), 0);
    EXPECT_TRUE(sprite->rgba.empty()) << "the pixels live in the texture only";
}

TEST_F(SpriteFileTest, AFileThatIsNoWholePngIsFoundWhenOpened) {
    const std::string good = Bytes(path);
    // A PNG starts with an 8-byte signature. The header chunk follows with 4 + 4 + 13 + 4 = 25
    // bytes, and the closing chunk, which has no data, takes the last 12. Joining these pieces
    // makes files whose chunks are whole but which lack one part.
    const std::string signature = good.substr(0, 8);
    const std::string header = good.substr(8, 25);  // length, type, 13 bytes of size and format, checksum
    const std::string end = good.substr(good.size() - 12);
    struct Case {
        const char* name;
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"empty.png", "", "it is not a PNG picture"},
        {"text.png", "this is not a picture at all", "it is not a PNG picture"},
        {"signature.png", signature, "it is cut short"},
        {"cut_header.png", good.substr(0, 20), "it is cut short"},
        {"cut_pixels.png", good.substr(0, good.size() - 20), "it is cut short"},
        {"no_pixels.png", signature + header + end, "it holds no pixels"},
        {"no_header.png", signature + end, "its header is damaged"},
    };
    for (const Case& c : cases) {
        const std::string file = (dir / c.name).string();
        Write(file, c.bytes);
        // Cleared for each case so that a message from an earlier file cannot satisfy the check.
        log.Clear();
        EXPECT_EQ(engine::OpenSprite(file), nullptr) << c.name;
        EXPECT_TRUE(log.Contains(LogLevel::Error, "Cannot load sprite " + file + ": " + c.reason)) << c.name;
    }
    EXPECT_EQ(engine::OpenSprite((dir / "absent.png").string()), nullptr);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "absent.png: it cannot be read"));
}

TEST_F(SpriteFileTest, PixelsDamagedInsideWholeChunksAreLoggedOnceWhenDrawnAndDrawNothing) {
    std::string bytes = Bytes(path);
    const std::size_t data = bytes.find("IDAT") + 4;
    // When nothing is found, adding 4 to npos wraps round to 3, so the failed search has to be
    // compared with the same wrapped sum.
    ASSERT_NE(data, std::string::npos + 4);
    // Inverts the two bytes that open the compressed stream, which makes its header invalid. The
    // chunk keeps its length and place, so opening still succeeds and the damage appears only when
    // the pixels are decoded.
    bytes[data] = static_cast<char>(~bytes[data]);
    bytes[data + 1] = static_cast<char>(~bytes[data + 1]);
    Write(path, bytes);

    auto sprite = engine::OpenSprite(path);
    ASSERT_NE(sprite, nullptr) << "its chunks are whole";
    const std::vector<std::uint8_t> black(k_Width * k_Height * 3, 0);
    // Both draws leave the cleared screen as it was, yet only one error is logged: the failure is
    // remembered after the first attempt.
    EXPECT_EQ(Drawn(*sprite), black);
    EXPECT_EQ(Drawn(*sprite), black);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "Sprite " + path + " cannot be drawn"));
}

}  // namespace
