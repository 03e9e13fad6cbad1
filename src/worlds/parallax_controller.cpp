/*
 * Passes each frame on to the layers in its list while the moving flag is set; the layers do the
 * shifting themselves.
 */
#include "worlds/parallax_controller.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "worlds/parallax_layer.hpp"

namespace semilla {

void ParallaxController::Describe(engine::TypeBuilder<ParallaxController>& type) {
    type.Field("layers", &ParallaxController::layers);
}

void ParallaxController::Start() {
    if (std::any_of(layers.begin(), layers.end(), [](const auto& layer) { return !layer; }))
        engine::Log::Warning("ParallaxController on \"" + GetGameObject().Path() +
                             "\" has layers that are not set; they do not scroll");
}

void ParallaxController::Update() {
    // Skipped frames are not made up for, so the layers resume from where they stopped.
    if (!_shouldMove) return;
    for (const auto& layer : layers)
        if (layer) layer->Scroll();
}

}  // namespace semilla
