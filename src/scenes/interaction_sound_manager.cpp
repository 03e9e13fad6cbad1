/*
 * Plays short sounds through one audio source and keeps a shared instance for other code to call.
 * Awake has to run before a sound can be heard, as it claims the instance and looks up the source.
 * Both named sounds go through PlayAudioClip, which checks the source for them.
 */
#include "scenes/interaction_sound_manager.hpp"

#include <utility>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace semilla {

void InteractionSoundManager::Describe(engine::TypeBuilder<InteractionSoundManager>& type) {
    type.Field("_interactionClip", &InteractionSoundManager::_interactionClip)
        .Field("_cowBellClip", &InteractionSoundManager::_cowBellClip)
        .Operation("PlayInteractionSound", &InteractionSoundManager::PlayInteractionSound)
        .Operation("PlayCowBellSound", &InteractionSoundManager::PlayCowBellSound);
}

void InteractionSoundManager::Awake() {
    // The first live manager keeps the slot: a second one waking later finds its own source but
    // does not take over.
    if (!instance) instance = engine::Ref<InteractionSoundManager>(this);
    _audioSource = engine::Ref<engine::AudioSource>(GetGameObject().GetComponent<engine::AudioSource>());
    if (!_audioSource)
        engine::Log::Warning("InteractionSoundManager on \"" + GetGameObject().Path() +
                             "\" has no AudioSource on its object; it will play nothing");
}

void InteractionSoundManager::OnDestroy() {
    // Only the registered manager clears the slot, so destroying a duplicate leaves the first one
    // reachable.
    if (instance.Get() == this) instance.Reset();
}

void InteractionSoundManager::PlayInteractionSound() { PlayAudioClip(_interactionClip); }

void InteractionSoundManager::PlayCowBellSound() { PlayAudioClip(_cowBellClip); }

void InteractionSoundManager::PlayAudioClip(std::shared_ptr<engine::AudioClip> audioClip) {
    if (!_audioSource) {
        engine::Log::Warning("InteractionSoundManager has no AudioSource to play a sound with");
        return;
    }
    _audioSource->PlayOneShot(std::move(audioClip));
}

}  // namespace semilla
