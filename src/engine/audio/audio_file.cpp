#include "engine/audio/audio_file.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/audio/ogg_vorbis.hpp"
#include "engine/audio/wav.hpp"
#include "engine/core/log.hpp"

namespace engine {

std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension == ".ogg" || extension == ".oga") return LoadOggVorbis(path);
    if (extension == ".wav") return LoadWav(path);
    Log::Error("Cannot load audio clip " + path + ": only Ogg Vorbis and WAV files are supported");
    return nullptr;
}

}  // namespace engine
