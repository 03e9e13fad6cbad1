/*
 * Lets a finger carry a pattern candidate from its shelf to a slot. Each frame Update hands the
 * piece to FingerDrag, which moves it and reports when it is taken or released. A release over the
 * slot gives the candidate to the container; anywhere else sends it back to the position recorded
 * in Start.
 */
#include "activities/patterns_draggable_component.hpp"

#include "activities/collider_checks.hpp"
#include "activities/patterns_draggables_container.hpp"
#include "activities/smooth_move.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace semilla {

namespace {

// Drawn above the other pieces while held.
constexpr int k_HeldSortingOrder = 10;
constexpr int k_RestingSortingOrder = 0;

}  // namespace

void PatternsDraggableComponent::Describe(engine::TypeBuilder<PatternsDraggableComponent>& type) {
    type.Field("_myContainer", &PatternsDraggableComponent::_myContainer)
        .Field("_animationDuration", &PatternsDraggableComponent::_animationDuration)
        .Field("AnchorPoint", &PatternsDraggableComponent::AnchorPoint)
        .CheckContent(&PatternsDraggableComponent::CheckContent);
}

void PatternsDraggableComponent::CheckContent(std::vector<std::string>& problems) const {
    if (!_myContainer) problems.push_back("candidate \"" + GetGameObject().Name() + "\" has no _myContainer");
    RequireTouchableCollider(GetGameObject(), problems);
    if (!GetGameObject().GetComponent<engine::SpriteRenderer>())
        problems.push_back("candidate \"" + GetGameObject().Name() + "\" has no SpriteRenderer");
}

void PatternsDraggableComponent::Start() {
    // The place where the piece stands now is the one it returns to after every failed drop, so it
    // must already lie on its shelf when Start runs.
    _initialPosition = GetGameObject().Position();
    _boxCollider = engine::Ref<engine::Collider2D>(GetGameObject().GetComponent<engine::Collider2D>());
    _sRenderer = engine::Ref<engine::SpriteRenderer>(GetGameObject().GetComponent<engine::SpriteRenderer>());
    if (!_boxCollider)
        engine::Log::Error("Candidate \"" + GetGameObject().Name() + "\" has no collider; it can never be taken");
    if (!_myContainer)
        engine::Log::Error("Candidate \"" + GetGameObject().Name() + "\" has no slot; it can never be placed");
}

void PatternsDraggableComponent::Update() {
    const FingerDrag::Result touch = _drag.Update(GetGameObject(), _boxCollider.Get());
    if (touch.step == FingerDrag::Step::Taken)
        Take();
    else if (touch.step == FingerDrag::Step::Released)
        Release();
}

// Taking it leaves the slot as it is: a candidate taken out of the slot is still its
// candidate while it is held.
void PatternsDraggableComponent::Take() {
    SetSortingOrder(k_HeldSortingOrder);
}

void PatternsDraggableComponent::Release() {
    SetSortingOrder(k_RestingSortingOrder);
    PatternsDraggablesContainer* slot = _myContainer.Get();
    // Without a slot this fails as well, so the piece goes back to the shelf wherever it is
    // dropped.
    if (slot && slot->IsInContainerArea(_boxCollider.Get())) {
        slot->SetNewDraggable(*this);
        return;
    }
    StartReturnToShelveRoutine();
    // Empties the slot only when this piece was its candidate. Dropping a second candidate beside
    // the slot leaves the first one in place.
    if (slot && slot->DraggableIsSlotted(*this)) slot->RemoveDraggable();
}

void PatternsDraggableComponent::StartReturnToShelveRoutine() {
    // The routine goes on over later frames, after this call has returned, so it gets a Ref to the
    // object and its own target and duration.
    StartRoutine(MoveOverTime(engine::Ref<engine::GameObject>(&GetGameObject()), _initialPosition, _animationDuration));
}

void PatternsDraggableComponent::SetSortingOrder(int order) {
    // A piece without a sprite renderer can still be dragged; only the change of drawing order is
    // skipped.
    if (_sRenderer) _sRenderer->SetSortingOrder(order);
}

}  // namespace semilla
