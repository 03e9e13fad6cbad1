#pragma once

#include <string>
#include <vector>

#include "activities/finger_drag.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class Animator;
class Collider2D;
}  // namespace engine

namespace semilla {

// One box of the seriation activity. The first finger that touches it drags it; released
// over the table it goes into the table's nearest slot (SeriationDraggablesContainer),
// released elsewhere it glides back to its place on the shelf. Its object's name is its
// identity in the answers. It plays "Move" while held and "Idle" otherwise.
class SeriationDraggableComponent : public engine::Behaviour {
public:
    static constexpr const char* IDLE = "Idle";
    static constexpr const char* MOVE = "Move";

    static void Describe(engine::TypeBuilder<SeriationDraggableComponent>& type);

    void Start() override;
    void Update() override;

    bool IsDragging() const { return _drag.IsDragging(); }

    void StartReturnToShelveRoutine();
    void InstantReturnToInitialPosition();

    // The content check: a collider a finger can find, and an animator for its two states.
    void CheckContent(std::vector<std::string>& problems) const;

    // Offset from the box's position to its point that is placed on a slot coordinate.
    engine::Vec2 AnchorPoint{};

private:
    void ChangeAnimation(const std::string& newState);
    void Take();
    void Release(engine::Vec2 world);

    float _animationDuration = 0.15f;
    engine::Vec2 _initialPosition{};
    FingerDrag _drag;  // whether a finger holds the box, and which
    engine::Ref<engine::Collider2D> _boxCollider;
    engine::Ref<engine::Animator> _animator;
    std::string _currentAnimState;
};

}  // namespace semilla
