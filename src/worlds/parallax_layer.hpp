#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace semilla {

// One strip of a world's background: N parts laid edge to edge, `layerWidth` apart, that
// scroll left at `scrollSpeed` and wrap around, so the strip repeats endlessly. Layers of
// different speeds give the depth effect. Scrolled by its ParallaxController.
class ParallaxLayer : public engine::Component {
public:
    static void Describe(engine::TypeBuilder<ParallaxLayer>& type);

    // One frame of scrolling: every part moves left by `scrollSpeed` × the frame time; a
    // part at or beyond −`layerWidth` moves on by N × `layerWidth`, keeping its overshoot,
    // so it lands one spacing behind the last part and no gap opens.
    void Scroll();

private:
    float scrollSpeed = 1.0f;
    float layerWidth = 20.0f;
    std::vector<engine::Ref<engine::GameObject>> layerParts;
};

}  // namespace semilla
