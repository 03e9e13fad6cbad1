// Every test program runs without a display or a sound card: SDL's offscreen video and
// dummy audio drivers, unless the environment already names others (a test that needs
// the disk audio driver sets it itself). Set at start-up, so programs a test starts
// inherit the same choice.
#include <cstdlib>

namespace {
[[maybe_unused]] const bool k_DriversChosen = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();
}  // namespace
