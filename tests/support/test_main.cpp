// The main of every test program. Tests run without a display or a sound card: SDL's
// offscreen video and dummy audio drivers, unless the environment already names others
// (a test that needs the disk audio driver sets it itself); programs a test starts
// inherit the same choice. Every component type of the app is registered, as the app
// does at start-up, and text is drawn with the content's fonts.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/components.hpp"
#include "engine/render/sdl_render_target.hpp"

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    semilla::RegisterAppComponents();
    engine::SdlRenderTarget::SetFontFolder(SEMILLA_CONTENT_DIR "/fonts");
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
