/*
 * Runs an engine and its desktop backend in a real SDL window and turns what was drawn into pixels
 * that a test can compare. SetUp builds the platform, then the engine on it, then the desktop on
 * both. StepFrames drives them by hand, and Capture goes through a JPEG in the data folder that
 * Decode reads back.
 */
#include "sdl_window_fixture.hpp"

#include <turbojpeg.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace sdl_test {

Rgb Image::At(int x, int y) const {
    // The decoded rows run top to bottom, so y is flipped: in a 320×200 image, At(0, 0) reads row
    // 199, at byte 199 * 320 * 3 = 191040.
    std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
    return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

bool Image::Decode(const std::string& path, Image& image) {
    std::ifstream file(path, std::ios::binary);
    std::vector<unsigned char> jpeg((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also yields no bytes and ends here.
    if (jpeg.empty()) return false;
    tjhandle decompressor = tjInitDecompress();
    int subsampling = 0, colorspace = 0;
    bool ok = tjDecompressHeader3(decompressor, jpeg.data(), jpeg.size(), &image.width, &image.height, &subsampling,
                                  &colorspace) == 0;
    if (ok) {
        // The header supplies the size, so the buffer must be sized before the pixels are
        // decompressed into it.
        image.rgb.resize(static_cast<std::size_t>(image.width) * image.height * 3);
        ok = tjDecompress2(decompressor, jpeg.data(), jpeg.size(), image.rgb.data(), image.width, 0, image.height,
                           TJPF_RGB, 0) == 0;
    }
    tjDestroy(decompressor);
    return ok;
}

testing::AssertionResult Near(Rgb actual, Rgb expected) {
    if (std::abs(actual.r - expected.r) <= 24 && std::abs(actual.g - expected.g) <= 24 &&
        std::abs(actual.b - expected.b) <= 24)
        return testing::AssertionSuccess();
    return testing::AssertionFailure() << "got (" << actual.r << ", " << actual.g << ", " << actual.b << "), expected ("
                                       << expected.r << ", " << expected.g << ", " << expected.b << ")";
}

void SdlWindowTest::SetUp() {
    engine::SdlOptions options;
    options.width = k_Width;
    options.height = k_Height;
    options.dataPath = _dataDir.Str();
    _platform = engine::SdlPlatform::Create(options);
    // A failure here leaves the engine and desktop null; TearDown still runs and resets them
    // harmlessly.
    ASSERT_NE(_platform, nullptr) << "no window under SDL_VIDEODRIVER=" << (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "");
    _engine = std::make_unique<engine::Engine>(*_platform);
    _desktop = std::make_unique<engine::SdlDesktop>(*_engine, *_platform);
}

void SdlWindowTest::TearDown() {
    // Reverse order of construction: the desktop was given the engine and the platform, and the
    // engine the platform.
    _desktop.reset();
    _engine.reset();
    _platform.reset();
}

void SdlWindowTest::StepFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        _engine->Step(1.0 / 60.0);
        _desktop->Renderer().Present();
    }
}

Image SdlWindowTest::Capture() {
    StepFrames(1);
    Image image;
    std::string path = (_dataDir / "capture.jpeg").string();
    EXPECT_TRUE(engine::Platform::Get().CaptureScreen(path));
    EXPECT_TRUE(Image::Decode(path, image));
    return image;
}

}  // namespace sdl_test
