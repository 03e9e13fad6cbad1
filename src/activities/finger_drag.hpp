#pragma once

#include "engine/core/math.hpp"

namespace engine {
class Collider2D;
class GameObject;
}  // namespace engine

namespace semilla {

// The dragging of a piece (a seriation box, a pattern candidate) by the first touch of the
// screen: a touch that begins where the point query finds the piece's collider takes it, the
// touch's moves carry the piece to the finger's world point, and its end or cancellation
// releases it. A touch of another finger never moves or releases a piece that a first finger
// holds.
class FingerDrag {
public:
    enum class Step { None, Taken, Released };
    struct Result {
        Step step = Step::None;
        engine::Vec2 world{};  // where the finger is
    };

    // Reads this frame's first touch for `piece`, whose collider is `collider`.
    Result Update(engine::GameObject& piece, const engine::Collider2D* collider);
    bool IsDragging() const { return _isDragging; }

private:
    bool _isDragging = false;
    int _touchID = -1;  // the finger that holds the piece; -1 for none
};

}  // namespace semilla
