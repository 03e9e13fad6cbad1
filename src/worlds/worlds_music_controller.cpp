/*
 * Picks one of three clips by the current section's world when the scene starts, plays it on the
 * object's AudioSource and stops it on disable.
 */
#include "worlds/worlds_music_controller.hpp"

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "worlds/world.hpp"

namespace semilla {

void WorldsMusicController::Describe(engine::TypeBuilder<WorldsMusicController>& type) {
    type.Field("_marketLoopClip", &WorldsMusicController::_marketLoopClip)
        .Field("_underSeaLoopClip", &WorldsMusicController::_underSeaLoopClip)
        .Field("_spaceLoopClip", &WorldsMusicController::_spaceLoopClip);
}

void WorldsMusicController::Start() {
    _audioSource = engine::Ref<engine::AudioSource>(GetGameObject().GetComponent<engine::AudioSource>());
    // Looked up before the source is tested, so a section without a world gives only the lookup's
    // warning and no error about a missing AudioSource.
    std::optional<World> world = CurrentSceneryWorld();
    if (!world) return;
    if (!_audioSource) {
        engine::Log::Error("WorldsMusicController on \"" + GetGameObject().Path() +
                           "\" needs an AudioSource on its object; the world plays without music");
        return;
    }
    _audioSource->SetClip(ForWorld(*world, _marketLoopClip, _underSeaLoopClip, _spaceLoopClip));
    _audioSource->Play();
}

void WorldsMusicController::OnDisable() {
    // The reference is empty if Start has not run or found no source.
    if (_audioSource) _audioSource->Stop();
}

}  // namespace semilla
