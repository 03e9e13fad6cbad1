#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class LineRenderer;
}  // namespace engine

namespace semilla {

// One stroke of the written name: a polyline in world space (every point at depth 0), held
// by the line renderer that the stroke's template gives it. A point too close to the last
// one is dropped (DrawManager::k_Resolution), so that a stroke's point count follows its
// length rather than the frame rate.
class Line : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<Line>& type);

    void Awake() override;

    // Adds the point when CanAppend accepts it; drops it otherwise.
    void SetPosition(engine::Vec2 position);
    // True while the stroke has fewer than two points; then only for a point farther than
    // the resolution from the last one.
    bool CanAppend(engine::Vec2 position) const;
    int PointCount() const;

private:
    engine::Ref<engine::LineRenderer> _renderer;
};

}  // namespace semilla
