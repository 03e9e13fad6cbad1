#pragma once

#include <array>
#include <utility>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class Camera;
class Collider2D;
}  // namespace engine

namespace semilla {

// Sizes and places the main camera, once when it is created, so that the chosen
// colliders (and the world origin) are fully in view with a margin around them,
// whatever the screen's proportions.
class ResponsiveCamera : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<ResponsiveCamera>& type);

    void Awake() override;

    void ResizeCamera();
    // The camera position (x, y and depth; the depth stands 10 units in front of the
    // world) and orthographic size that frame the colliders.
    std::pair<std::array<float, 3>, float> CalculateOrthoSize() const;

private:
    static constexpr float k_CameraDepth = -10.0f;

    float _buffer = 5.0f;
    std::vector<engine::Ref<engine::Collider2D>> _collidersList;
    engine::Ref<engine::Camera> _camera;
};

}  // namespace semilla
