#include "engine/core/camera.hpp"

#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/registry.hpp"

namespace engine {
namespace {

// Every camera that exists, in creation order.
std::vector<Camera*>& AllCameras() {
    static std::vector<Camera*> cameras;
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

Camera::Camera() { AllCameras().push_back(this); }

Camera::~Camera() { std::erase(AllCameras(), this); }

// Not the cameras that have been enabled: while a scene is built, its objects awake in file
// order, and a camera's own OnEnable may come after the Awake of an object that needs it.
Camera* Camera::Main() {
    if (!Engine::Exists()) return nullptr;
    for (Camera* camera : AllCameras())
        if (camera->IsActiveAndEnabled() && camera->InRunningScene()) return camera;
    return nullptr;
}

// A scene being built or checked, or a template's prototype, has no main camera to offer.
bool Camera::InRunningScene() const {
    const Scene* scene = GetGameObject().GetScene();
    SceneManager& scenes = Engine::Instance().Scenes();
    return scene && (scene == &scenes.ActiveScene() || scene == &scenes.PersistentScene());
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
