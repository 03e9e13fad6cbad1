#include "worlds/crab_movement.hpp"

#include <algorithm>

#include "engine/core/registry.hpp"
#include "engine/core/time.hpp"

namespace semilla {

void CrabMovement::Describe(engine::TypeBuilder<CrabMovement>& type) {
    type.Field("targetPosition", &CrabMovement::targetPosition).Field("duration", &CrabMovement::duration);
}

void CrabMovement::Start() {
    startPosition = GetGameObject().LocalPosition();
    elapsedTime = 0.0f;
    isMoving = true;
}

void CrabMovement::Update() {
    if (!isMoving) return;
    elapsedTime += engine::Time::DeltaTime();
    // A walk of no duration is over at once rather than a division by zero.
    const float t = duration > 0.0f ? std::clamp(elapsedTime / duration, 0.0f, 1.0f) : 1.0f;
    isMoving = t < 1.0f;
    // The last step lands on the target itself, free of rounding.
    GetGameObject().SetLocalPosition(isMoving ? engine::Vec2::Lerp(startPosition, targetPosition, t) : targetPosition);
}

}  // namespace semilla
