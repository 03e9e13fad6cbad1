/*
 * Builds the SDL platform, then the engine on it, then the desktop that ties both together, and
 * steps them by hand. Each step also presents the frame, so a capture sees what the engine last
 * drew.
 */
#include "support/sdl_window_fixture.hpp"

#include <cstdlib>

namespace sdl_test {

void SdlWindowTest::SetUp() {
    engine::SdlOptions options;
    options.width = k_Width;
    options.height = k_Height;
    options.dataPath = _dataDir.Str();
    _platform = engine::SdlPlatform::Create(options);
    ASSERT_NE(_platform, nullptr) << "no window under SDL_VIDEODRIVER=" << (std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "");
    _engine = std::make_unique<engine::Engine>(*_platform);
    _desktop = std::make_unique<engine::SdlDesktop>(*_engine, *_platform);
}

// Torn down in reverse order of creation, because the desktop refers to the engine and the
// platform, and the engine to the platform.
void SdlWindowTest::TearDown() {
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
    // One more step brings changes made since the last frame into the picture.
    StepFrames(1);
    Image image;
    std::string path = (_dataDir / "capture.jpeg").string();
    EXPECT_TRUE(engine::Platform::Get().CaptureScreen(path));
    EXPECT_TRUE(Image::Decode(path, image));
    return image;
}

}  // namespace sdl_test
