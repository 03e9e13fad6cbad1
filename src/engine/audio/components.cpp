/*
 * Registers AudioSource under the name "AudioSource", through which scene data finds it.
 */
#include "engine/audio/components.hpp"

#include "engine/audio/audio_source.hpp"
#include "engine/core/registry.hpp"

namespace engine {

void RegisterAudioComponents() {
    RegisterComponentType<AudioSource>("AudioSource");
}

}  // namespace engine
