#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"

namespace engine {

class Camera;
class RenderTarget;

// Something drawn in the world. Enabled renderers are drawn every frame in increasing
// sorting order; on equal orders, the earlier-created one first (so it lies below).
class Renderer : public Behaviour {
public:
    Renderer();
    ~Renderer() override;

    // The enabled renderers, in creation order.
    static const std::vector<Renderer*>& EnabledRenderers();

    int SortingOrder() const { return _sortingOrder; }
    void SetSortingOrder(int order) { _sortingOrder = order; }
    Color GetColor() const { return _color; }
    void SetColor(Color color) { _color = color; }
    std::uint64_t CreationIndex() const { return _creationIndex; }

    // Draws into `target` as seen through `camera`.
    virtual void Draw(RenderTarget& target, const Camera& camera) const = 0;

    void OnEnable() override;
    void OnDisable() override;

protected:
    Color _color = Color::White();
    int _sortingOrder = 0;

private:
    std::uint64_t _creationIndex;
};

}  // namespace engine
