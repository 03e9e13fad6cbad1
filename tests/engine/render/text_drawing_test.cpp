#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/render/glyph_line.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/sdl_render_target.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::Color;
using engine::TextStyle;

constexpr const char* k_FontFolder = SEMILLA_CONTENT_DIR "/fonts/";
// Pixel sizes of the app's labels, fields and titles from a small phone-sized window to a
// large tablet.
constexpr int k_SmallestSize = 10;
constexpr int k_LargestSize = 72;

// Black text drawn on white by the software renderer, read back as coverage (0 white,
// 255 black), top row first.
class TextDrawingTest : public testing_support::HeadlessTest, public testing::WithParamInterface<bool> {
protected:
    static constexpr int k_Width = 340;
    static constexpr int k_Height = 110;
    static constexpr int k_Left = 10;

    TextDrawingTest() {
        GetPlatform().SetScreenSize({k_Width, k_Height});
        EXPECT_TRUE(ScreenRenderer().RenderFrame());
    }

    TextStyle Style(int pixelSize) const {
        return TextStyle{nullptr, static_cast<float>(pixelSize), GetParam(), Color::Black()};
    }
    std::vector<int> Draw(const std::string& text, int pixelSize, int left) {
        engine::SdlRenderTarget& target = *ScreenRenderer().Target();
        target.Clear(Color::White());
        target.DrawText(text, Style(pixelSize), {static_cast<float>(left), 20});
        std::vector<std::uint8_t> rgb;
        int width = 0, height = 0;
        EXPECT_TRUE(target.ReadPixels(rgb, width, height));
        std::vector<int> coverage;
        for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) coverage.push_back(255 - rgb[i + 1]);
        return coverage;
    }
};

// Underscores stand end to end, so where two of them share a pixel column both cover part
// of it: the run must cover each pixel as much as its underscores together do, never
// only as much as the stronger of the two.
TEST_P(TextDrawingTest, NeighbouringGlyphsAddTheirCoverageAtEverySize) {
    constexpr int k_Count = 8;
    for (int size = k_SmallestSize; size <= k_LargestSize; ++size) {
        SCOPED_TRACE("size " + std::to_string(size));
        engine::SdlRenderTarget& target = *ScreenRenderer().Target();
        float twoWide = target.MeasureText("__", Style(size)).x;
        int advance = static_cast<int>(twoWide - target.MeasureText("_", Style(size)).x);
        // The underscores one by one: one drawn alone, moved along by whole advances.
        std::vector<int> alone = Draw("_", size, k_Left);
        std::vector<int> together(alone.size(), 0);
        for (std::size_t p = 0; p < together.size(); ++p) {
            int x = static_cast<int>(p % k_Width);
            for (int i = 0; i < k_Count && x - i * advance >= 0; ++i)
                together[p] = std::min(255, together[p] + alone[p - i * advance]);
        }
        std::vector<int> run = Draw(std::string(k_Count, '_'), size, k_Left);
        int paler = 0, worst = 0;
        for (std::size_t p = 0; p < run.size(); ++p) {
            paler += run[p] < together[p] - 3;
            worst = std::max(worst, together[p] - run[p]);
        }
        EXPECT_EQ(paler, 0) << "pixels paler than their glyphs make them, by up to " << worst;
    }
}

INSTANTIATE_TEST_SUITE_P(Faces, TextDrawingTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bold" : "Regular"; });

struct LineCase {
    const char* label;
    const char* font;
    const char* text;
};
void PrintTo(const LineCase& c, std::ostream* os) { *os << c.label; }

class GlyphLineTest : public testing::TestWithParam<LineCase> {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(TTF_Init(), 0) << TTF_GetError(); }
    static void TearDownTestSuite() { TTF_Quit(); }
};

std::uint8_t AlphaAt(const SDL_Surface* surface, int x, int y) {
    return static_cast<std::uint8_t>(
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch)[x] >> 24);
}

// SDL_ttf's own line is where the glyphs belong; where two glyphs share a pixel it keeps
// the stronger coverage only, so there the line may only be darker, never lighter.
TEST_P(GlyphLineTest, PutsEachGlyphWhereSdlTtfDoes) {
    const LineCase& c = GetParam();
    for (int size = k_SmallestSize; size <= k_LargestSize; size += 7) {
        SCOPED_TRACE("size " + std::to_string(size));
        TTF_Font* font = TTF_OpenFont((std::string(k_FontFolder) + c.font).c_str(), size);
        ASSERT_NE(font, nullptr) << TTF_GetError();
        SDL_Surface* expected = TTF_RenderUTF8_Blended(font, c.text, SDL_Color{255, 255, 255, 255});
        engine::GlyphLine line(font, c.text);
        std::string error;
        SDL_Surface* drawn = line.Render(error);
        ASSERT_NE(drawn, nullptr) << error;
        ASSERT_NE(expected, nullptr) << TTF_GetError();
        EXPECT_EQ(line.Width(), expected->w);
        EXPECT_EQ(line.Height(), expected->h);
        int lighter = 0;
        for (int y = 0; y < std::min(drawn->h, expected->h); ++y)
            for (int x = 0; x < std::min(drawn->w, expected->w); ++x)
                lighter += AlphaAt(drawn, x, y) < AlphaAt(expected, x, y);
        EXPECT_EQ(lighter, 0) << "pixels lighter than SDL_ttf draws them";
        SDL_FreeSurface(drawn);
        SDL_FreeSurface(expected);
        TTF_CloseFont(font);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, GlyphLineTest,
    testing::Values(LineCase{"Accents", "DejaVuSans.ttf", "JOSÉ NÚÑEZ, Año, Kínder"},
                    LineCase{"DescendersAndOverhangs", "DejaVuSans.ttf", "jy@g, fj_Tj"},
                    LineCase{"BoldTitle", "DejaVuSans-Bold.ttf", "Sincronización"},
                    LineCase{"Spaces", "DejaVuSans.ttf", "  dos  espacios  "},
                    LineCase{"BrokenUtf8", "DejaVuSans.ttf", "a\xC3(b"}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
