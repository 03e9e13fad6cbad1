#pragma once

#include <memory>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace semilla {

// The one place that plays the short interface sounds (a touch, the confirmation bell),
// each as a one-shot over whatever its object's audio source already plays. Lives on
// the persistent object; scenes reach it through Instance().
class InteractionSoundManager : public engine::Behaviour {
public:
    static InteractionSoundManager* Instance() { return instance.Get(); }
    static void Describe(engine::TypeBuilder<InteractionSoundManager>& type);

    void Awake() override;
    void OnDestroy() override;

    void PlayInteractionSound();
    void PlayCowBellSound();
    void PlayAudioClip(std::shared_ptr<engine::AudioClip> audioClip);

private:
    engine::Ref<engine::AudioSource> _audioSource;
    std::shared_ptr<engine::AudioClip> _interactionClip;
    std::shared_ptr<engine::AudioClip> _cowBellClip;

    // Weak, so an instance torn down without OnDestroy (engine shutdown) never dangles.
    static inline engine::Ref<InteractionSoundManager> instance;
};

}  // namespace semilla
