/*
 * Binds three component classes to the strings scene data names them by; changing a string breaks
 * scenes that still use the old one.
 */
#include "media/components.hpp"

#include "engine/core/registry.hpp"
#include "media/draw_manager.hpp"
#include "media/line.hpp"
#include "media/recording_manager.hpp"

namespace semilla {

void RegisterMediaComponents() {
    engine::RegisterComponentType<DrawManager>("DrawManager");
    engine::RegisterComponentType<Line>("Line");
    engine::RegisterComponentType<RecordingManager>("RecordingManager");
}

}  // namespace semilla
