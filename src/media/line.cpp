/*
 * Points pass through a distance filter into the line renderer, whose own list is the one
 * CanAppend measures against, so the stroke keeps no second copy. Without a renderer, points are
 * dropped and the count is 0.
 */
#include "media/line.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/line_renderer.hpp"
#include "media/draw_manager.hpp"

namespace semilla {

void Line::Describe(engine::TypeBuilder<Line>& type) { type.Field("_renderer", &Line::_renderer); }

void Line::Awake() {
    if (!_renderer) engine::Log::Error("The stroke " + GetGameObject().Name() + " has no line renderer to draw it");
}

void Line::SetPosition(engine::Vec2 position) {
    if (_renderer && CanAppend(position)) _renderer->AddPoint(position);
}

bool Line::CanAppend(engine::Vec2 position) const {
    if (!_renderer) return false;
    const std::vector<engine::Vec2>& points = _renderer->Points();
    if (points.size() < 2) return true;
    // Measured from the last point kept, so small moves add up: 0.06 away is dropped, 0.12 away is
    // added.
    return engine::Vec2::Distance(points.back(), position) > DrawManager::K_Resolution();
}

int Line::PointCount() const { return _renderer ? _renderer->PointCount() : 0; }

}  // namespace semilla
