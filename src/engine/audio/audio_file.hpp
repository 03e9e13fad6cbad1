#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioClip;

// Loads an audio clip by its file type: Ogg Vorbis (".ogg", ".oga") or WAV (".wav").
// Null (logged, naming the file) for another type or a file that cannot be decoded.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);

}  // namespace engine
