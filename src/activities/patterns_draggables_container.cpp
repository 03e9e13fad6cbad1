/*
 * Keeps track of the candidate that fills a pattern's slot and glides it into place. The slot's
 * collider decides whether a dropped candidate counts as being on the slot, and SetNewDraggable
 * then records it, sends a different earlier occupant home and starts the glide. The reference to
 * the occupant is the state the other methods read or clear, so it changes at once while the
 * movement follows over time.
 */
#include "activities/patterns_draggables_container.hpp"

#include "activities/collider_checks.hpp"
#include "activities/patterns_draggable_component.hpp"
#include "activities/smooth_move.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace semilla {

void PatternsDraggablesContainer::Describe(engine::TypeBuilder<PatternsDraggablesContainer>& type) {
    type.Field("_animationDuration", &PatternsDraggablesContainer::_animationDuration)
        .Field("_slotPosition", &PatternsDraggablesContainer::_slotPosition)
        .Field("CurrentDraggable", &PatternsDraggablesContainer::_currentDraggable)
        .CheckContent(&PatternsDraggablesContainer::CheckContent);
}

void PatternsDraggablesContainer::CheckContent(std::vector<std::string>& problems) const {
    RequireTriggerArea(GetGameObject(), problems);
}

void PatternsDraggablesContainer::Awake() {
    _collider = engine::Ref<engine::Collider2D>(GetGameObject().GetComponent<engine::Collider2D>());
    if (!_collider)
        engine::Log::Error("The pattern slot \"" + GetGameObject().Path() +
                           "\" has no collider; no candidate can ever be dropped on it");
}

bool PatternsDraggablesContainer::IsInContainerArea(const engine::Collider2D* boxCollider) const {
    return BoundsOverlapOrTouch(_collider.Get(), boxCollider);
}

void PatternsDraggablesContainer::SetNewDraggable(PatternsDraggableComponent& newDraggable) {
    PatternsDraggableComponent* previous = _currentDraggable.Get();
    // Dropping the occupant on its own slot again must not send it home, or a glide home and a
    // glide to the slot would be started for the same object.
    if (previous && previous != &newDraggable) previous->StartReturnToShelveRoutine();
    _currentDraggable = engine::Ref<PatternsDraggableComponent>(&newDraggable);
    StartRoutine(MoveToSlot(newDraggable));
}

bool PatternsDraggablesContainer::DraggableIsSlotted(const PatternsDraggableComponent& draggable) const {
    // Compares addresses, so two candidates with equal names still count as different ones.
    return _currentDraggable.Get() == &draggable;
}

// Forgets the occupant without moving it; the glide home is started separately, through the
// candidate's own StartReturnToShelveRoutine.
void PatternsDraggablesContainer::RemoveDraggable() { _currentDraggable = {}; }

engine::Routine PatternsDraggablesContainer::MoveToSlot(const PatternsDraggableComponent& candidate) const {
    // The object's position is set back by the anchor offset so that the anchor, not the object's
    // origin, ends on the slot. With the slot at (4, 2) and an anchor of (0.5, -1), the object
    // goes to (3.5, 3), which puts its anchor at (4, 2).
    return MoveOverTime(engine::Ref<engine::GameObject>(&candidate.GetGameObject()),
                        _slotPosition - candidate.AnchorPoint, _animationDuration);
}

}  // namespace semilla
