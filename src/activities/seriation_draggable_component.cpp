/*
 * Lets a finger carry a box between its place and the table. Update turns the drag's steps into
 * Take and Release, which switch the animation state and ask the shared table whether the box lies
 * over it. On release the box is either handed to the table for a slot or sent home and cleared
 * from the slots. The position recorded in Start is the home for both the gliding and the instant
 * return.
 */
#include "activities/seriation_draggable_component.hpp"

#include "activities/collider_checks.hpp"
#include "activities/seriation_draggables_container.hpp"
#include "activities/smooth_move.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "engine/render/animator.hpp"

namespace semilla {

void SeriationDraggableComponent::Describe(engine::TypeBuilder<SeriationDraggableComponent>& type) {
    type.Field("_animationDuration", &SeriationDraggableComponent::_animationDuration)
        .Field("AnchorPoint", &SeriationDraggableComponent::AnchorPoint)
        .CheckContent(&SeriationDraggableComponent::CheckContent);
}

void SeriationDraggableComponent::CheckContent(std::vector<std::string>& problems) const {
    RequireTouchableCollider(GetGameObject(), problems);
    if (!GetGameObject().GetComponent<engine::Animator>())
        problems.push_back("box \"" + GetGameObject().Name() + "\" has no Animator for its states \"" + IDLE +
                           "\" and \"" + MOVE + "\"");
}

void SeriationDraggableComponent::Start() {
    // Read once, before any drag, so the box must already stand at its place when Start runs.
    _initialPosition = GetGameObject().Position();
    _boxCollider = engine::Ref<engine::Collider2D>(GetGameObject().GetComponent<engine::Collider2D>());
    _animator = engine::Ref<engine::Animator>(GetGameObject().GetComponent<engine::Animator>());
    if (!_boxCollider)
        engine::Log::Error("Box \"" + GetGameObject().Name() + "\" has no collider; it can never be taken");
    if (!_animator) engine::Log::Warning("Box \"" + GetGameObject().Name() + "\" has no Animator; it will not animate");
}

void SeriationDraggableComponent::Update() {
    const FingerDrag::Result touch = _drag.Update(GetGameObject(), _boxCollider.Get());
    if (touch.step == FingerDrag::Step::Taken)
        Take();
    else if (touch.step == FingerDrag::Step::Released)
        Release(touch.world);
}

void SeriationDraggableComponent::Take() {
    ChangeAnimation(MOVE);
    SeriationDraggablesContainer* table = SeriationDraggablesContainer::Instance();
    // A box picked up away from the table has no grab to report, so the table hears only of boxes
    // lifted from its area.
    if (table && table->IsInContainerArea(_boxCollider.Get())) table->BoxHasBeenGrabFromContainer(*this);
}

void SeriationDraggableComponent::Release(engine::Vec2 world) {
    ChangeAnimation(IDLE);
    SeriationDraggablesContainer* table = SeriationDraggablesContainer::Instance();
    if (table && table->IsInContainerArea(_boxCollider.Get())) {
        // The area test uses the box's collider, while the choice of slot also gets the point from
        // the drag result. The table takes over from here, so the glide home below must not start.
        table->PlaceInClosestSlot(*this, world);
        return;
    }
    StartReturnToShelveRoutine();
    // Frees the slot the box may have held, so that it no longer counts in the order on the table.
    // Boxes that come straight from their place and miss the table pass through here too.
    if (table) table->RemoveBoxFromSlots(*this);
}

void SeriationDraggableComponent::StartReturnToShelveRoutine() {
    // Starts from wherever the box was let go and takes the same time whatever the distance.
    StartRoutine(MoveOverTime(engine::Ref<engine::GameObject>(&GetGameObject()), _initialPosition, _animationDuration));
}

void SeriationDraggableComponent::InstantReturnToInitialPosition() { GetGameObject().SetPosition(_initialPosition); }

void SeriationDraggableComponent::ChangeAnimation(const std::string& newState) {
    // Asking for the current state again must not restart its animation. The state is recorded
    // even without an Animator, so the comparison works the same either way.
    if (newState == _currentAnimState) return;
    if (_animator) _animator->Play(newState);
    _currentAnimState = newState;
}

}  // namespace semilla
