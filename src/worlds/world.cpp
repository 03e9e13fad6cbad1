/*
 * Maps sections to their scenery world and measures the camera's view. WorldOf is the silent
 * lookup, for callers that handle a missing world themselves; CurrentSceneryWorld adds the
 * warning.
 */
#include "worlds/world.hpp"

#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "model/global_data.hpp"

namespace semilla {

std::optional<World> WorldOf(Sections section) {
    switch (section) {
        case Sections::Verbal_Market:
        case Sections::Math_Market: return World::Market;
        case Sections::Verbal_UnderSea:
        case Sections::Math_UnderSea: return World::UnderSea;
        case Sections::Verbal_Space:
        case Sections::Math_Space: return World::Space;
        // A section added later has no world until it gets a case above.
        default: return std::nullopt;
    }
}

std::optional<World> CurrentSceneryWorld() {
    std::optional<World> world = WorldOf(GlobalData::CurrentSection);
    if (!world)
        engine::Log::Warning("Current Section is (" + engine::EnumName(GlobalData::CurrentSection) +
                             "), which is not a World.");
    return world;
}

float VisibleWorldWidth(const std::string& who) {
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        engine::Log::Error(who + " finds no main camera to measure the screen; it takes the screen as 0 units wide");
        return 0.0f;
    }
    // The orthographic size is half the view's height: size 5 with aspect 1.6 gives 2 * 5 * 1.6 =
    // 16 units.
    return 2.0f * camera->OrthographicSize() * camera->Aspect();
}

}  // namespace semilla
