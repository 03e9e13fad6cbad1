#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioClip;

// Decodes a whole Ogg Vorbis file into a clip named after the file. Null (logged,
// naming the file) when it is missing, damaged or not Ogg Vorbis.
std::shared_ptr<AudioClip> LoadOggVorbis(const std::string& path);

}  // namespace engine
