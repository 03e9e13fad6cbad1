/*
 * Turns the first entry of the engine's touch list into a world-space snapshot, which callers then
 * test against colliders with a point query.
 */
#include "scenes/first_touch.hpp"

#include <string>

#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/core/object.hpp"
#include "engine/physics/physics.hpp"

namespace semilla {

std::optional<FirstTouch> FirstTouch::Read(const engine::GameObject& reader) {
    if (engine::Input::TouchCount() == 0) return std::nullopt;
    const engine::Touch& touch = engine::Input::GetTouch(0);
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        // Limited to the first phase so that a finger held down does not log again on each frame.
        if (touch.phase == engine::TouchPhase::Began)
            engine::Log::Warning("\"" + reader.Path() + "\" finds no main camera to place a touch");
        return std::nullopt;
    }
    return FirstTouch{touch.fingerId, touch.phase, camera->ScreenToWorld(touch.position)};
}

bool FirstTouch::Hits(const engine::Collider2D* collider) const {
    // The null test comes first, since a query that yields null would otherwise equal a null
    // collider.
    return collider && engine::Physics2D::OverlapPoint(world) == collider;
}

}  // namespace semilla
