#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {

// Orthographic camera looking at the world from its object's position. Its view is
// `2 × orthographic size` world units high and `aspect` times as wide, where the aspect
// is the platform screen's width over its height. Screen points are pixels with the
// origin bottom-left; viewport points run 0-1 over the screen.
class Camera : public Behaviour {
public:
    Camera();
    ~Camera() override;

    static void Describe(TypeBuilder<Camera>& type);

    // The first-created camera of the running scenes (the active one and the one that
    // survives loads) that is active and enabled; nullptr when there is none. A camera
    // counts from the moment its scene runs, before it has awoken itself, so every Awake
    // and Start of a scene finds it whatever the order of the scene's objects.
    static Camera* Main();

    float OrthographicSize() const { return _orthographicSize; }
    void SetOrthographicSize(float size) { _orthographicSize = size; }
    Color BackgroundColor() const { return _backgroundColor; }
    void SetBackgroundColor(Color color) { _backgroundColor = color; }
    Vec2 Position() const { return GetGameObject().Position(); }
    float Aspect() const;
    float PixelWidth() const;
    float PixelHeight() const;
    // Screen pixels per world unit.
    float PixelsPerUnit() const;
    // The part of the world in view.
    Rect ViewRect() const;

    Vec2 ScreenToWorld(Vec2 screen) const;
    Vec2 WorldToScreen(Vec2 world) const;
    Vec2 ViewportToWorld(Vec2 viewport) const;
    Vec2 WorldToViewport(Vec2 world) const;

private:
    bool InRunningScene() const;

    float _orthographicSize = 5.0f;
    Color _backgroundColor = Color::Black();
};

}  // namespace engine
