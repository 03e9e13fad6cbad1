/*
 * Chooses a decoder by the path's extension alone. Both entry points share ByFileType and differ
 * just in the Ogg Vorbis function they pass to it, so a file type added there serves both.
 */
#include "engine/audio/audio_file.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "engine/audio/ogg_vorbis.hpp"
#include "engine/audio/wav.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {

using OggVorbisLoader = std::shared_ptr<AudioClip> (*)(const std::string& path);

// A WAV file is read in one go, so it is decoded at once either way.
std::shared_ptr<AudioClip> ByFileType(const std::string& path, OggVorbisLoader oggVorbis) {
    std::string extension = std::filesystem::path(path).extension().string();
    // Lower-casing makes "SONG.OGG" match too. The lambda takes unsigned char because std::tolower
    // is undefined for negative values, which a plain char may hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    if (extension == ".ogg" || extension == ".oga") return oggVorbis(path);
    if (extension == ".wav") return LoadWav(path);
    Log::Error("Cannot load audio clip " + path + ": only Ogg Vorbis and WAV files are supported");
    return nullptr;
}

}  // namespace

std::shared_ptr<AudioClip> LoadAudioClip(const std::string& path) { return ByFileType(path, LoadOggVorbis); }

std::shared_ptr<AudioClip> OpenAudioClip(const std::string& path) { return ByFileType(path, OpenOggVorbis); }

}  // namespace engine
