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

class SeriationDraggableComponent;

// The table of the seriation activity: a row of slots (slot 0 on the left) that hold the
// boxes the child drops on it. A dropped box takes the slot nearest to where the finger let
// go, pushing the boxes there aside toward a free slot; the boxes read from left to right
// are the child's answer. Its own trigger collider is the table area; the highlight shows
// while a box is over it.
class SeriationDraggablesContainer : public engine::Behaviour {
public:
    static SeriationDraggablesContainer* Instance() { return instance.Get(); }
    static void Describe(engine::TypeBuilder<SeriationDraggablesContainer>& type);

    void Awake() override;
    void Start() override;
    void OnDestroy() override;
    void OnTriggerEnter2D(engine::Collider2D& other) override;
    void OnTriggerExit2D(engine::Collider2D& other) override;

    // The bounds of the table and of `boxCollider` overlap, touching edges included.
    bool IsInContainerArea(const engine::Collider2D* boxCollider) const;
    // Puts a released box into the slot nearest to `mousePosition` (a world point), making
    // room as needed, or sends it back to the shelf when no slot can take it.
    void PlaceInClosestSlot(SeriationDraggableComponent& box, engine::Vec2 mousePosition);
    void RemoveBoxFromSlots(const SeriationDraggableComponent& box);
    void BoxHasBeenGrabFromContainer(const SeriationDraggableComponent& box);
    // The object names of the slotted boxes, in slot order; empty slots are left out.
    std::vector<std::string> GetBoxesInSlottedOrder() const;
    void SendAllBoxesToOriginalPos();

    // The content check: a trigger area and at least one slot.
    void CheckContent(std::vector<std::string>& problems) const;

    // World position of each slot; the list order is the slot order, slot 0 on the left.
    std::vector<engine::Vec2> slotCoordinates;

private:
    int FindClosestSlotIndex(engine::Vec2 point) const;
    void MakeRoom(int k);
    void ShiftBoxesRight(int startIndex);
    void ShiftBoxesLeft(int startIndex);
    bool AreAllSlotsOccupiedToTheRight(int startIndex) const;
    bool AreAllSlotsOccupiedToTheLeft(int startIndex) const;
    bool BoxIsSlotted(const SeriationDraggableComponent& box) const;
    bool SlotIsOccupied(int index) const;
    void TurnHighlightOn();
    void TurnHighlightOff();
    // Moves the box so that its anchor point lands on the slot.
    engine::Routine MoveToSlot(const SeriationDraggableComponent& box, engine::Vec2 slotPosition) const;
    // Starts the movement of the box of slot `index` into that slot.
    void StartMoveToSlot(int index);

    float _animationDuration = 0.15f;
    engine::Ref<engine::GameObject> _tableHighlightImage;
    std::vector<engine::Ref<SeriationDraggableComponent>> _boxSlots;
    engine::Ref<engine::Collider2D> _collider;

    // Weak, so a table torn down without OnDestroy (engine shutdown) never dangles.
    static inline engine::Ref<SeriationDraggablesContainer> instance;
};

}  // namespace semilla
