/*
 * Steps a piece between free and held, one Update call per frame; the finger id kept at the hit
 * decides which later touches count.
 */
#include "activities/finger_drag.hpp"

#include <optional>

#include "engine/core/object.hpp"
#include "scenes/first_touch.hpp"

namespace semilla {

FingerDrag::Result FingerDrag::Update(engine::GameObject& piece, const engine::Collider2D* collider) {
    const std::optional<FirstTouch> touch = FirstTouch::Read(piece);
    if (!touch) return {};
    if (touch->Began()) {
        if (!touch->Hits(collider)) return {};
        _isDragging = true;
        _touchID = touch->fingerId;
        return {Step::Taken, touch->world};
    }
    if (!_isDragging || touch->fingerId != _touchID) return {};
    if (touch->phase == engine::TouchPhase::Moved) {
        // The piece's position becomes the finger's point, so a piece gripped off that position
        // jumps on the first move.
        piece.SetPosition(touch->world);
        return {};
    }
    if (!touch->Ended()) return {};
    _isDragging = false;
    _touchID = -1;
    return {Step::Released, touch->world};
}

}  // namespace semilla
