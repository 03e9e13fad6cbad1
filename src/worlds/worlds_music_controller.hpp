#pragma once

#include <memory>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace semilla {

// Plays the current world's music on the audio source of its own object from the start of
// the scene until it is left; whether the music loops is the source's setting.
class WorldsMusicController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<WorldsMusicController>& type);

    void Start() override;
    void OnDisable() override;

private:
    std::shared_ptr<engine::AudioClip> _marketLoopClip;
    std::shared_ptr<engine::AudioClip> _underSeaLoopClip;
    std::shared_ptr<engine::AudioClip> _spaceLoopClip;
    engine::Ref<engine::AudioSource> _audioSource;
};

}  // namespace semilla
