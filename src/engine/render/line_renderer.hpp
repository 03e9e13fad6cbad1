#pragma once

#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/render/renderer.hpp"

namespace engine {

// A polyline through points given in world space (independent of its object's position),
// `width` world units wide, with rounded joints and ends: a single point, or two equal
// points, show as a dot.
class LineRenderer : public Renderer {
public:
    static void Describe(TypeBuilder<LineRenderer>& type);

    void AddPoint(Vec2 world) { _points.push_back(world); }
    void SetPoints(std::vector<Vec2> points) { _points = std::move(points); }
    int PointCount() const { return static_cast<int>(_points.size()); }
    const std::vector<Vec2>& Points() const { return _points; }
    float Width() const { return _width; }
    void SetWidth(float width) { _width = width; }

    void Draw(RenderTarget& target, const Camera& camera) const override;

private:
    std::vector<Vec2> _points;
    float _width = 0.1f;
};

}  // namespace engine
