#pragma once

#include <cstdint>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {

// A 2D collision shape on its object. Enabled colliders answer point queries (unless they
// are triggers) and take part in trigger detection.
class Collider2D : public Behaviour {
public:
    Collider2D();
    ~Collider2D() override;

    bool IsTrigger() const { return _isTrigger; }
    void SetTrigger(bool isTrigger) { _isTrigger = isTrigger; }
    Vec2 Offset() const { return _offset; }
    void SetOffset(Vec2 offset) { _offset = offset; }
    // The axis-aligned world rectangle the shape covers.
    virtual Rect Bounds() const = 0;

    std::uint64_t CreationIndex() const { return _creationIndex; }

    void OnEnable() override;
    void OnDisable() override;

protected:
    bool _isTrigger = false;
    Vec2 _offset{};  // from the object's position, in local units (scaled with the object)

private:
    std::uint64_t _creationIndex;
};

// A box of `_size` local units centred on the object's position plus the offset; the
// object's lossy scale scales both.
class BoxCollider2D : public Collider2D {
public:
    static void Describe(TypeBuilder<BoxCollider2D>& type);

    Vec2 Size() const { return _size; }
    void SetSize(Vec2 size) { _size = size; }
    Rect Bounds() const override;

private:
    Vec2 _size{1.0f, 1.0f};
};

// Queries over the enabled colliders, and trigger detection.
//
// While at least one collider is enabled, the physics module runs in the engine's
// Triggers stage and routes pointer presses that no UI element takes to the collider
// under the touch (through the main camera).
//
// Triggers: a pair of colliders on different objects, at least one of them a trigger,
// "touches" while their bounds overlap (shared edges do not count). When a pair starts
// touching, every active behaviour of each object gets OnTriggerEnter2D with the other
// collider; when it stops, OnTriggerExit2D. A pair also stops touching at once when one
// of its colliders is disabled, deactivated or destroyed; then only behaviours still
// active and not being destroyed hear of it.
class Physics2D {
public:
    // The frontmost non-trigger collider whose bounds contain the point (edges included),
    // or nullptr. Frontmost: the highest sorting order of a SpriteRenderer on the
    // collider's object (0 without one); on a tie, the later-created collider.
    static Collider2D* OverlapPoint(Vec2 world);

    // Runs trigger detection once; the Triggers stage calls it every frame.
    static void DetectTriggers();

private:
    friend class Collider2D;
    static void Enabled(Collider2D& collider);
    static void Disabled(Collider2D& collider, bool notify);
};

}  // namespace engine
