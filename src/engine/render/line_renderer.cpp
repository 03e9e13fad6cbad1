/*
 * Draws a world-space polyline by projecting its points through the camera and passing them to the
 * target as a single line.
 */
#include "engine/render/line_renderer.hpp"

#include "engine/core/camera.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/render_target.hpp"

namespace engine {

void LineRenderer::Describe(TypeBuilder<LineRenderer>& type) {
    type.Field("_points", &LineRenderer::_points)
        .Field("_width", &LineRenderer::_width)
        .Field("_color", &LineRenderer::_color)
        .Field("_sortingOrder", &LineRenderer::_sortingOrder);
}

void LineRenderer::Draw(RenderTarget& target, const Camera& camera) const {
    if (_points.empty() || _width <= 0) return;
    std::vector<Vec2> screen;
    screen.reserve(_points.size());
    for (Vec2 point : _points) screen.push_back(camera.WorldToScreen(point));
    // The width is scaled to pixels like the points: 0.1 units at 100 pixels per unit is 10
    // pixels.
    target.DrawLine(screen, _width * camera.PixelsPerUnit(), _color);
}

}  // namespace engine
