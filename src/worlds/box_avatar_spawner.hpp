#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/scene_data/template.hpp"
#include "worlds/world.hpp"

namespace engine {
class Camera;
}  // namespace engine

namespace semilla {

class AnimationHandler;

// Creates the current world's avatar when the scene starts, its origin pinned to the
// bottom-left corner of the main camera's view, and switches it between "Idle" and "Move".
class BoxAvatarSpawner : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<BoxAvatarSpawner>& type);

    void Start() override;

    // "Move" when true, "Idle" when false, on the avatar's animation handler.
    void ShouldAvatarMove(bool shouldMove);
    // The created avatar's handler; null before the scene starts or without one.
    AnimationHandler* CurrentAvatarAnimHandler() const;

private:
    const engine::Template& GetAvatarTemplate(World world) const;

    engine::Template _marketAvatar;
    engine::Template _underSeaAvatar;
    engine::Template _spaceAvatar;
    engine::Ref<AnimationHandler> _currentAvatarAnimHandler;
    engine::Ref<engine::Camera> mainCamera;
};

}  // namespace semilla
