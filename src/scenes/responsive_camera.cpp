/*
 * Computes a box around the listed colliders and the origin, pads it and fits the main camera to
 * it. Awake finds the camera before resizing, because the calculation needs its pixel proportions;
 * later calls to ResizeCamera reuse that camera and read the collider bounds afresh.
 */
#include "scenes/responsive_camera.hpp"

#include <algorithm>

#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace semilla {

void ResponsiveCamera::Describe(engine::TypeBuilder<ResponsiveCamera>& type) {
    type.Field("_buffer", &ResponsiveCamera::_buffer).Field("_collidersList", &ResponsiveCamera::_collidersList);
}

void ResponsiveCamera::Awake() {
    _camera = engine::Ref<engine::Camera>(engine::Camera::Main());
    ResizeCamera();
}

void ResponsiveCamera::ResizeCamera() {
    if (!_camera) {
        engine::Log::Warning("ResponsiveCamera on \"" + GetGameObject().Path() + "\" found no main camera to frame with");
        return;
    }
    auto [position, orthographicSize] = CalculateOrthoSize();
    _camera->GetGameObject().SetPosition({position[0], position[1]});
    _camera->SetOrthographicSize(orthographicSize);
}

std::pair<std::array<float, 3>, float> ResponsiveCamera::CalculateOrthoSize() const {
    // The box always holds the world origin.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (const auto& collider : _collidersList) {
        if (!collider) continue;
        engine::Rect bounds = collider->Bounds();
        minX = std::min(minX, bounds.x);
        minY = std::min(minY, bounds.y);
        maxX = std::max(maxX, bounds.XMax());
        maxY = std::max(maxY, bounds.YMax());
    }
    // Half the buffer goes on each side, so the default 5 moves each edge by 2.5.
    const float half = _buffer / 2;
    minX -= half;
    minY -= half;
    maxX += half;
    maxY += half;

    const float vertical = maxY - minY;
    float horizontal = maxX - minX;
    // Without a camera (ResizeCamera reports that) the screen counts as square.
    if (_camera) horizontal *= _camera->PixelHeight() / _camera->PixelWidth();
    // Orthographic size is half the visible height, so the width was first turned into the height
    // it demands. A padded box 11 wide and 8 high, on a screen twice as tall as wide, needs 22 for
    // its width, which beats 8 and gives size 11.
    const float orthographicSize = std::max(horizontal, vertical) / 2;
    return {{(minX + maxX) / 2, (minY + maxY) / 2, k_CameraDepth}, orthographicSize};
}

}  // namespace semilla
