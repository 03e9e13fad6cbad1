#pragma once

#include <string>
#include <vector>

#include "activities/finger_drag.hpp"
#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class Collider2D;
class SpriteRenderer;
}  // namespace engine

namespace semilla {

class PatternsDraggablesContainer;

// One candidate of a pattern. The first finger that touches it drags it, drawn above the
// other pieces; released over its pattern's slot it goes into the slot, released elsewhere
// it glides back to its place (and leaves the slot if it was there). Its object's name is its
// identity in the answers.
class PatternsDraggableComponent : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<PatternsDraggableComponent>& type);

    void Start() override;
    void Update() override;

    bool IsDragging() const { return _drag.IsDragging(); }
    void StartReturnToShelveRoutine();

    // The content check: its slot, a collider a finger can find and a sprite to draw above
    // the others. Also asked for the candidates inside pattern templates.
    void CheckContent(std::vector<std::string>& problems) const;

    // Offset from the candidate's position to its point that is placed on the slot position.
    engine::Vec2 AnchorPoint{};

private:
    void Take();
    void Release();
    void SetSortingOrder(int order);

    engine::Ref<PatternsDraggablesContainer> _myContainer;
    float _animationDuration = 0.15f;
    engine::Vec2 _initialPosition{};
    FingerDrag _drag;  // whether a finger holds the candidate, and which
    engine::Ref<engine::Collider2D> _boxCollider;
    engine::Ref<engine::SpriteRenderer> _sRenderer;
};

}  // namespace semilla
