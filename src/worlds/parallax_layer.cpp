/*
 * Shifts the parts of one strip in world coordinates, when called, and sends those that have left
 * on the left back to the right.
 */
#include "worlds/parallax_layer.hpp"

#include "engine/core/registry.hpp"
#include "engine/core/time.hpp"

namespace semilla {

void ParallaxLayer::Describe(engine::TypeBuilder<ParallaxLayer>& type) {
    type.Field("scrollSpeed", &ParallaxLayer::scrollSpeed)
        .Field("layerWidth", &ParallaxLayer::layerWidth)
        .Field("layerParts", &ParallaxLayer::layerParts);
}

void ParallaxLayer::Scroll() {
    const float step = scrollSpeed * engine::Time::DeltaTime();
    // Unset parts count too, so they leave a gap without disturbing the others' spacing. With 3
    // parts of width 20 this is 60: a part at -20.1 goes to 39.9, 20 behind the one at 19.9.
    const float wrap = layerWidth * static_cast<float>(layerParts.size());
    for (const auto& ref : layerParts) {
        engine::GameObject* part = ref.Get();
        if (!part) continue;
        engine::Vec2 position = part->Position();
        position.x -= step;
        if (position.x <= -layerWidth) position.x += wrap;
        part->SetPosition(position);
    }
}

}  // namespace semilla
