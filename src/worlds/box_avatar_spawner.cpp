/*
 * Picks the avatar template of the current scenery world, creates one copy of it in Start and
 * keeps a reference to the AnimationHandler found in that copy. Later calls to ShouldAvatarMove go
 * through this reference. A missing world, camera or handler leaves it null, and those calls then
 * do nothing.
 */
#include "worlds/box_avatar_spawner.hpp"

#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "worlds/animation_handler.hpp"
#include "worlds/world.hpp"

namespace semilla {

void BoxAvatarSpawner::Describe(engine::TypeBuilder<BoxAvatarSpawner>& type) {
    type.Field("_marketAvatar", &BoxAvatarSpawner::_marketAvatar)
        .Field("_underSeaAvatar", &BoxAvatarSpawner::_underSeaAvatar)
        .Field("_spaceAvatar", &BoxAvatarSpawner::_spaceAvatar);
}

void BoxAvatarSpawner::Start() {
    mainCamera = engine::Ref<engine::Camera>(engine::Camera::Main());
    std::optional<World> world = CurrentSceneryWorld();
    // A scene without a scenery world gets no avatar and no error, unlike the missing camera
    // below.
    if (!world) return;
    if (!mainCamera) {
        engine::Log::Error("BoxAvatarSpawner finds no main camera; the avatar is not created");
        return;
    }
    // Read once, so the avatar does not follow a camera that moves or resizes later.
    const engine::Vec2 corner = mainCamera->ViewportToWorld({0.0f, 0.0f});
    const engine::Template& avatar = GetAvatarTemplate(*world);
    engine::GameObject& copy = avatar.Instantiate(corner);
    _currentAvatarAnimHandler = engine::Ref<AnimationHandler>(copy.GetComponentInChildren<AnimationHandler>());
    if (!_currentAvatarAnimHandler)
        engine::Log::Error("The avatar \"" + avatar.Name() + "\" has no AnimationHandler; it cannot walk or idle");
}

AnimationHandler* BoxAvatarSpawner::CurrentAvatarAnimHandler() const { return _currentAvatarAnimHandler.Get(); }

void BoxAvatarSpawner::ShouldAvatarMove(bool shouldMove) {
    if (_currentAvatarAnimHandler) _currentAvatarAnimHandler->ChangeAnimState(shouldMove);
}

const engine::Template& BoxAvatarSpawner::GetAvatarTemplate(World world) const {
    // The arguments go in the order market, under sea, space.
    return ForWorld(world, _marketAvatar, _underSeaAvatar, _spaceAvatar);
}

}  // namespace semilla
