#pragma once

#include <memory>
#include <string>

namespace engine {

class AudioClip;

// Decodes a RIFF WAVE file of 16-bit PCM or 32-bit float samples into a clip named
// after the file. Null (logged, naming the file) when it is missing, damaged or of
// another sample format.
std::shared_ptr<AudioClip> LoadWav(const std::string& path);

}  // namespace engine
