/*
 * Turns selection and idle or move requests into animator states, all passing through
 * ChangeAnimation, which drops repeats and requests made without an animator.
 */
#include "worlds/animation_handler.hpp"

#include "engine/core/log.hpp"
#include "engine/render/animator.hpp"

namespace semilla {

void AnimationHandler::Awake() {
    _animator = engine::Ref<engine::Animator>(GetGameObject().GetComponent<engine::Animator>());
    if (!_animator)
        engine::Log::Warning("AnimationHandler on \"" + GetGameObject().Path() +
                             "\" has no Animator on its object; it will not animate");
}

void AnimationHandler::ChangeAnimState(bool isSelected) { ChangeAnimation(isSelected ? MOVE : IDLE); }

void AnimationHandler::SetAnimToIdle() { ChangeAnimation(IDLE); }

void AnimationHandler::SetAnimToMove() { ChangeAnimation(MOVE); }

void AnimationHandler::ChangeAnimation(const std::string& newState) {
    if (newState == _currentState || !_animator) return;
    _animator->Play(newState);
    // Recorded only once the animator has been asked, so a request dropped for want of an animator
    // does not make a later one look like a repeat.
    _currentState = newState;
}

}  // namespace semilla
