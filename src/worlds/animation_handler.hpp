#pragma once

#include <string>

#include "engine/core/object.hpp"

namespace engine {
class Animator;
}  // namespace engine

namespace semilla {

// Plays the animation states "Idle" and "Move" on the animator of its own object, asking
// the animator only when the state changes (the first request always plays). Used by the
// worlds' avatars and by animated question options.
class AnimationHandler : public engine::Behaviour {
public:
    void Awake() override;

    // "Move" when true, "Idle" when false.
    void ChangeAnimState(bool isSelected);
    void SetAnimToIdle();
    void SetAnimToMove();

private:
    void ChangeAnimation(const std::string& newState);

    engine::Ref<engine::Animator> _animator;
    std::string _currentState;
    const std::string IDLE = "Idle";
    const std::string MOVE = "Move";
};

}  // namespace semilla
