#pragma once

namespace engine {

// Makes the component types of audio known to scene data by name. Safe to call more
// than once.
void RegisterAudioComponents();

}  // namespace engine
