#pragma once

#include <string>
#include <vector>

namespace engine {
class Collider2D;
class GameObject;
}  // namespace engine

namespace semilla {

// True when the world bounds of the two colliders overlap, touching edges included; false
// when either is missing.
bool BoundsOverlapOrTouch(const engine::Collider2D* a, const engine::Collider2D* b);

// Content check helpers. A problem is added when `object` has no collider that a finger's
// point query can find (none, or only a trigger, which point queries skip)...
void RequireTouchableCollider(const engine::GameObject& object, std::vector<std::string>& problems);
// ... or when the area on `object` has no trigger collider: a solid one would take the
// finger's point query from the pieces lying over it.
void RequireTriggerArea(const engine::GameObject& object, std::vector<std::string>& problems);

}  // namespace semilla
