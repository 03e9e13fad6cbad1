/*
 * Compares the bounds of two colliders and reports, for the content check, colliders of the wrong
 * kind. The two Require functions demand opposites, solid for what a finger takes and trigger for
 * an area, so one collider cannot satisfy both. They only append to the caller's list.
 */
#include "activities/collider_checks.hpp"

#include "engine/physics/physics.hpp"

namespace semilla {

bool BoundsOverlapOrTouch(const engine::Collider2D* a, const engine::Collider2D* b) {
    if (!a || !b) return false;
    const engine::Rect first = a->Bounds();
    const engine::Rect second = b->Bounds();
    // With equal heights, x ranges 0 to 2 and 2 to 3 count as touching, since 0 <= 3 and 2 <= 2; a
    // range starting at 2.1 would not.
    return first.x <= second.XMax() && second.x <= first.XMax() && first.y <= second.YMax() &&
           second.y <= first.YMax();
}

void RequireTouchableCollider(const engine::GameObject& object, std::vector<std::string>& problems) {
    const engine::Collider2D* collider = object.GetComponent<engine::Collider2D>();
    if (!collider)
        problems.push_back("\"" + object.Name() + "\" has no collider; a finger can never take it");
    else if (collider->IsTrigger())
        problems.push_back("the collider of \"" + object.Name() + "\" is a trigger; a finger can never take it");
}

void RequireTriggerArea(const engine::GameObject& object, std::vector<std::string>& problems) {
    const engine::Collider2D* collider = object.GetComponent<engine::Collider2D>();
    if (!collider)
        problems.push_back("\"" + object.Name() + "\" has no collider to mark its area");
    else if (!collider->IsTrigger())
        problems.push_back("the collider of \"" + object.Name() +
                           "\" is not a trigger; it would hide the pieces lying over it from a finger");
}

}  // namespace semilla
