#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioClip;

// Loads an audio clip by its file type: Ogg Vorbis (".ogg", ".oga") or WAV (".wav"), its
// samples decoded now. Null (logged, naming the file) for another type or a file that
// cannot be decoded.
std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path);

// The same for an asset: an Ogg Vorbis file has only its headers read now, and its samples
// are decoded when first needed (OpenOggVorbis); a WAV file, read in one go, is decoded now.
std::shared_ptr<AudioClip> OpenAudioClip(const std::string& path);

}  // namespace engine
