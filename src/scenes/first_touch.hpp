#pragma once

#include <optional>

#include "engine/core/input.hpp"
#include "engine/core/math.hpp"

namespace engine {
class Collider2D;
class GameObject;
}  // namespace engine

namespace semilla {

// The first touch of the screen, as the objects that the child drags or taps read it:
// its finger, its phase and its position in the world through the main camera.
struct FirstTouch {
    int fingerId = 0;
    engine::TouchPhase phase = engine::TouchPhase::Began;
    engine::Vec2 world{};

    // Reads the first touch of this frame; none while no finger touches the screen, and none
    // without a main camera to place it (a warning naming the `reader` object is logged when
    // such a touch begins).
    static std::optional<FirstTouch> Read(const engine::GameObject& reader);

    bool Began() const { return phase == engine::TouchPhase::Began; }
    bool Ended() const { return phase == engine::TouchPhase::Ended || phase == engine::TouchPhase::Canceled; }
    // The 2-D point query at the touch returns `collider` (never true for a null collider).
    bool Hits(const engine::Collider2D* collider) const;
};

}  // namespace semilla
