/*
 * Keeps a row of table slots and decides which box stands in which. PlaceInClosestSlot drives it:
 * it picks the nearest slot, takes the box out of any slot it had, shifts neighbours when the slot
 * is taken, and then stores the box or sends it back to the shelf. The slot list changes at once,
 * while the boxes glide to their places in routines afterwards, so the answer order does not wait
 * for a movement. Start must run before a box can be placed, because it gives the slot list its
 * length.
 */
#include "activities/seriation_draggables_container.hpp"

#include <limits>

#include "activities/collider_checks.hpp"
#include "activities/seriation_draggable_component.hpp"
#include "activities/smooth_move.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace semilla {

void SeriationDraggablesContainer::Describe(engine::TypeBuilder<SeriationDraggablesContainer>& type) {
    type.Field("slotCoordinates", &SeriationDraggablesContainer::slotCoordinates)
        .Field("_animationDuration", &SeriationDraggablesContainer::_animationDuration)
        .Field("_tableHighlightImage", &SeriationDraggablesContainer::_tableHighlightImage)
        .CheckContent(&SeriationDraggablesContainer::CheckContent);
}

void SeriationDraggablesContainer::CheckContent(std::vector<std::string>& problems) const {
    RequireTriggerArea(GetGameObject(), problems);
    if (slotCoordinates.empty()) problems.push_back("slotCoordinates is empty; a box can never be placed");
}

void SeriationDraggablesContainer::Awake() {
    instance = engine::Ref<SeriationDraggablesContainer>(this);
    _collider = engine::Ref<engine::Collider2D>(GetGameObject().GetComponent<engine::Collider2D>());
    if (!_collider)
        engine::Log::Error("The seriation table \"" + GetGameObject().Path() +
                           "\" has no collider; no box can ever be placed on it");
}

// Makes one empty slot per coordinate. Until this has run the slot list has no entries and
// FindClosestSlotIndex finds nothing.
void SeriationDraggablesContainer::Start() { _boxSlots.assign(slotCoordinates.size(), {}); }

void SeriationDraggablesContainer::OnDestroy() {
    // A table that woke later may have taken over the instance, and that one must stay.
    if (instance.Get() == this) instance.Reset();
}

void SeriationDraggablesContainer::OnTriggerEnter2D(engine::Collider2D& other) {
    if (other.GetGameObject().GetComponent<SeriationDraggableComponent>()) TurnHighlightOn();
}

void SeriationDraggablesContainer::OnTriggerExit2D(engine::Collider2D& other) {
    if (other.GetGameObject().GetComponent<SeriationDraggableComponent>()) TurnHighlightOff();
}

bool SeriationDraggablesContainer::IsInContainerArea(const engine::Collider2D* boxCollider) const {
    return BoundsOverlapOrTouch(_collider.Get(), boxCollider);
}

void SeriationDraggablesContainer::PlaceInClosestSlot(SeriationDraggableComponent& box, engine::Vec2 mousePosition) {
    const int k = FindClosestSlotIndex(mousePosition);
    if (k == -1) {
        engine::Log::Warning("No valid slots available or closest slot calculation failed.");
    } else {
        // Comes before the occupancy test so that a box dropped on its own slot finds it free and
        // pushes nobody.
        RemoveBoxFromSlots(box);
        if (SlotIsOccupied(k)) MakeRoom(k);
        // Slot k stays taken only when every slot holds another box.
        if (!SlotIsOccupied(k)) {
            _boxSlots[static_cast<std::size_t>(k)] = engine::Ref<SeriationDraggableComponent>(&box);
            StartMoveToSlot(k);
        }
    }
    // A box that found no room is in no slot any more, so it goes back to the shelf.
    if (!BoxIsSlotted(box)) box.StartReturnToShelveRoutine();
    TurnHighlightOff();
}

// Pushes the boxes toward the middle of the row when that side has a free slot, toward the
// outer end otherwise; the end slots can only push inward. With an odd number of slots the
// middle one belongs to the right half.
void SeriationDraggablesContainer::MakeRoom(int k) {
    // With 5 slots h is 2, so slots 0 and 1 form the left half. A box dropped on slot 1 pushes
    // right unless 2, 3 and 4 are all taken, then left into 0; one dropped on slot 3 pushes left
    // unless 0, 1 and 2 are all taken.
    const int n = static_cast<int>(_boxSlots.size());
    const int h = n / 2;
    if (k == 0)
        ShiftBoxesRight(0);
    else if (k == n - 1)
        ShiftBoxesLeft(k);
    else if (k < h && AreAllSlotsOccupiedToTheRight(k))
        ShiftBoxesLeft(k);
    else if (k < h)
        ShiftBoxesRight(k);
    else if (AreAllSlotsOccupiedToTheLeft(k))
        ShiftBoxesRight(k);
    else
        ShiftBoxesLeft(k);
}

int SeriationDraggablesContainer::FindClosestSlotIndex(engine::Vec2 point) const {
    // Only a strictly smaller distance replaces the minimum, so a tie goes to the lower index.
    float closest = std::numeric_limits<float>::max();
    int index = -1;
    // Both sizes bound the loop, since the coordinates and the slots are separate lists and the
    // result indexes both. With no slots the index stays -1.
    for (std::size_t i = 0; i < slotCoordinates.size() && i < _boxSlots.size(); ++i) {
        const float distance = engine::Vec2::Distance(point, slotCoordinates[i]);
        if (distance < closest) {
            closest = distance;
            index = static_cast<int>(i);
        }
    }
    return index;
}

// Finds the first gap right of startIndex and moves the boxes before it up by one slot, which
// leaves startIndex empty. Without a gap nothing changes, and PlaceInClosestSlot notices this by
// testing the slot again.
void SeriationDraggablesContainer::ShiftBoxesRight(int startIndex) {
    const int n = static_cast<int>(_boxSlots.size());
    int empty = startIndex + 1;
    while (empty < n && SlotIsOccupied(empty)) ++empty;
    if (empty >= n) return;
    // Runs from the gap back to the start so that no box is overwritten. With startIndex 1 and the
    // gap at 3, slot 2 goes to 3, then 1 goes to 2.
    for (int j = empty; j > startIndex; --j) {
        _boxSlots[static_cast<std::size_t>(j)] = _boxSlots[static_cast<std::size_t>(j - 1)];
        _boxSlots[static_cast<std::size_t>(j - 1)] = {};
        if (SlotIsOccupied(j)) StartMoveToSlot(j);
    }
}

void SeriationDraggablesContainer::ShiftBoxesLeft(int startIndex) {
    int empty = startIndex - 1;
    while (empty >= 0 && SlotIsOccupied(empty)) --empty;
    if (empty < 0) return;
    // Runs from the gap upward: with startIndex 3 and the gap at 1, slot 2 goes to 1, then 3 goes
    // to 2, leaving 3 empty.
    for (int j = empty + 1; j <= startIndex; ++j) {
        _boxSlots[static_cast<std::size_t>(j - 1)] = _boxSlots[static_cast<std::size_t>(j)];
        _boxSlots[static_cast<std::size_t>(j)] = {};
        if (SlotIsOccupied(j - 1)) StartMoveToSlot(j - 1);
    }
}

bool SeriationDraggablesContainer::AreAllSlotsOccupiedToTheRight(int startIndex) const {
    for (int i = startIndex + 1; i < static_cast<int>(_boxSlots.size()); ++i)
        if (!SlotIsOccupied(i)) return false;
    return true;
}

bool SeriationDraggablesContainer::AreAllSlotsOccupiedToTheLeft(int startIndex) const {
    for (int i = 0; i < startIndex; ++i)
        if (!SlotIsOccupied(i)) return false;
    return true;
}

bool SeriationDraggablesContainer::SlotIsOccupied(int index) const {
    return static_cast<bool>(_boxSlots[static_cast<std::size_t>(index)]);
}

bool SeriationDraggablesContainer::BoxIsSlotted(const SeriationDraggableComponent& box) const {
    for (const auto& slot : _boxSlots)
        if (slot.Get() == &box) return true;
    return false;
}

void SeriationDraggablesContainer::RemoveBoxFromSlots(const SeriationDraggableComponent& box) {
    for (auto& slot : _boxSlots)
        if (slot.Get() == &box) {
            slot = {};
            return;
        }
}

void SeriationDraggablesContainer::BoxHasBeenGrabFromContainer(const SeriationDraggableComponent& box) {
    RemoveBoxFromSlots(box);
    TurnHighlightOn();
}

std::vector<std::string> SeriationDraggablesContainer::GetBoxesInSlottedOrder() const {
    std::vector<std::string> names;
    for (const auto& slot : _boxSlots)
        if (slot) names.push_back(slot->GetGameObject().Name());
    return names;
}

void SeriationDraggablesContainer::SendAllBoxesToOriginalPos() {
    for (auto& slot : _boxSlots) {
        if (slot) slot->InstantReturnToInitialPosition();
        slot = {};
    }
}

void SeriationDraggablesContainer::TurnHighlightOn() {
    if (_tableHighlightImage) _tableHighlightImage->SetActive(true);
}

void SeriationDraggablesContainer::TurnHighlightOff() {
    if (_tableHighlightImage) _tableHighlightImage->SetActive(false);
}

engine::Routine SeriationDraggablesContainer::MoveToSlot(const SeriationDraggableComponent& box,
                                                         engine::Vec2 slotPosition) const {
    // With an anchor of (0, -1) and a slot at (3, 2) the object goes to (3, 3), which puts the
    // anchor on the slot.
    return MoveOverTime(engine::Ref<engine::GameObject>(&box.GetGameObject()), slotPosition - box.AnchorPoint,
                        _animationDuration);
}

// The slot must hold a box, as it is dereferenced without a test.
void SeriationDraggablesContainer::StartMoveToSlot(int index) {
    const auto slot = static_cast<std::size_t>(index);
    StartRoutine(MoveToSlot(*_boxSlots[slot], slotCoordinates[slot]));
}

}  // namespace semilla
