/*
 * Moves an object by linear interpolation, one coroutine step per frame, testing after each wait
 * that the object still exists.
 */
#include "activities/smooth_move.hpp"

#include <algorithm>

#include "engine/core/time.hpp"

namespace semilla {

engine::Routine MoveOverTime(engine::Ref<engine::GameObject> object, engine::Vec2 target, float duration) {
    if (!object) co_return;
    const engine::Vec2 start = object->Position();
    // A duration of zero skips the loop, so nothing is divided by zero.
    for (float elapsed = 0.0f; elapsed < duration; elapsed += engine::Time::DeltaTime()) {
        object->SetPosition(engine::Vec2::Lerp(start, target, std::clamp(elapsed / duration, 0.0f, 1.0f)));
        co_await engine::NextFrame{};
        if (!object) co_return;
    }
    object->SetPosition(target);
}

}  // namespace semilla
