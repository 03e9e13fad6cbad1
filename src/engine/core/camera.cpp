#include "engine/core/camera.hpp"

#include "engine/core/enabled_list.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"

namespace engine {
namespace {

EnabledList<Camera>& EnabledCameras() {
    static EnabledList<Camera> cameras;
    return cameras;
}

// A screen with no size (a minimised window) is treated as one pixel square, so that
// conversions stay finite.
Vec2 ScreenPixels() {
    Vec2 size = Platform::Get().ScreenSize();
    return {size.x > 0 ? size.x : 1.0f, size.y > 0 ? size.y : 1.0f};
}

}  // namespace

void Camera::Describe(TypeBuilder<Camera>& type) {
    type.Field("_orthographicSize", &Camera::_orthographicSize).Field("_backgroundColor", &Camera::_backgroundColor);
}

Camera::Camera() : _creationIndex(NextCreationIndex()) {}

Camera::~Camera() { EnabledCameras().Remove(this); }

void Camera::OnEnable() { EnabledCameras().Add(this); }
void Camera::OnDisable() { EnabledCameras().Remove(this); }

Camera* Camera::Main() {
    const auto& cameras = EnabledCameras().Items();
    return cameras.empty() ? nullptr : cameras.front();
}

float Camera::Aspect() const {
    Vec2 screen = ScreenPixels();
    return screen.x / screen.y;
}

float Camera::PixelWidth() const { return ScreenPixels().x; }
float Camera::PixelHeight() const { return ScreenPixels().y; }

float Camera::PixelsPerUnit() const { return _orthographicSize > 0 ? ScreenPixels().y / (2 * _orthographicSize) : 0.0f; }

Rect Camera::ViewRect() const {
    float height = 2 * _orthographicSize;
    return Rect::FromCenter(Position(), {height * Aspect(), height});
}

Vec2 Camera::ViewportToWorld(Vec2 viewport) const {
    Rect view = ViewRect();
    return {view.x + viewport.x * view.width, view.y + viewport.y * view.height};
}

Vec2 Camera::WorldToViewport(Vec2 world) const {
    Rect view = ViewRect();
    if (view.width <= 0 || view.height <= 0) return {0.5f, 0.5f};
    return {(world.x - view.x) / view.width, (world.y - view.y) / view.height};
}

Vec2 Camera::ScreenToWorld(Vec2 screen) const {
    Vec2 pixels = ScreenPixels();
    return ViewportToWorld({screen.x / pixels.x, screen.y / pixels.y});
}

Vec2 Camera::WorldToScreen(Vec2 world) const { return WorldToViewport(world).Scaled(ScreenPixels()); }

}  // namespace engine
