#pragma once

#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"

namespace engine {
class Collider2D;
}  // namespace engine

namespace semilla {

class PatternsDraggableComponent;

// The slot of one pattern: the gap the child fills by dropping a candidate on its area (the
// collider on its own object). It holds at most one candidate; a second one dropped on it
// sends the first back to its place.
class PatternsDraggablesContainer : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<PatternsDraggablesContainer>& type);

    void Awake() override;

    // The candidate in the slot, or null. A candidate taken out of the slot stays here while
    // it is held.
    PatternsDraggableComponent* CurrentDraggable() const { return _currentDraggable.Get(); }
    // The bounds of the slot area and of `boxCollider` overlap, touching edges included.
    bool IsInContainerArea(const engine::Collider2D* boxCollider) const;
    void SetNewDraggable(PatternsDraggableComponent& newDraggable);
    bool DraggableIsSlotted(const PatternsDraggableComponent& draggable) const;
    void RemoveDraggable();

    // The content check: a trigger area. Also asked for the slots inside pattern templates.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    // Moves the candidate so that its anchor point lands on the slot.
    engine::Routine MoveToSlot(const PatternsDraggableComponent& candidate) const;

    float _animationDuration = 0.15f;
    engine::Vec2 _slotPosition{};
    engine::Ref<engine::Collider2D> _collider;
    engine::Ref<PatternsDraggableComponent> _currentDraggable;  // "CurrentDraggable" in scene data
};

}  // namespace semilla
