#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/routine.hpp"

namespace semilla {

// Moves `object` in a straight line from where it stands to `target` (world points) over
// `duration` seconds of game time, once per frame, and ends exactly on the target. Each frame
// first tests the time gone by, so the first frame shows the start. Ends early when the
// object is destroyed; nothing stops it when the object is taken again.
engine::Routine MoveOverTime(engine::Ref<engine::GameObject> object, engine::Vec2 target, float duration);

}  // namespace semilla
