#pragma once

#include <functional>

namespace engine {

class RenderTarget;

// Draws a frame of the world: the main camera's background, every enabled sprite and
// line renderer in sorting order, then the overlays (the UI) in the order they were added.
// Without a main camera the frame is black behind the overlays.
class SceneRenderer {
public:
    using Overlay = std::function<void(RenderTarget&)>;

    // Adds a drawer run after the world on every frame; returns a token for RemoveOverlay.
    static int AddOverlay(Overlay overlay);
    static void RemoveOverlay(int token);

    static void Render(RenderTarget& target);
};

}  // namespace engine
