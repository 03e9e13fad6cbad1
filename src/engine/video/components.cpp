/*
 * Ties the VideoPlayer class to its name in the component registry.
 */
#include "engine/video/components.hpp"

#include "engine/core/registry.hpp"
#include "engine/video/video_player.hpp"

namespace engine {

void RegisterVideoComponents() {
    RegisterComponentType<VideoPlayer>("VideoPlayer");
}

}  // namespace engine
