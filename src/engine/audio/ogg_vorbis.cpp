#include "engine/audio/ogg_vorbis.hpp"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <filesystem>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {

const char* OpenErrorText(int code) {
    switch (code) {
        case OV_EREAD: return "it cannot be read";
        case OV_ENOTVORBIS: return "it is not Ogg Vorbis";
        case OV_EVERSION: return "its Vorbis version is not supported";
        case OV_EBADHEADER: return "its headers are damaged";
        default: return "it cannot be opened";
    }
}

}  // namespace

std::shared_ptr<AudioClip> LoadOggVorbis(const std::string& path) {
    OggVorbis_File file;
    if (int code = ov_fopen(path.c_str(), &file); code != 0) {
        Log::Error("Cannot load audio clip " + path + ": " + OpenErrorText(code));
        return nullptr;
    }
    const vorbis_info* info = ov_info(&file, -1);
    const int channels = info->channels;
    const auto rate = static_cast<int>(info->rate);
    std::vector<float> samples;
    std::string error;
    while (error.empty()) {
        float** pcm = nullptr;
        int link = 0;
        long frames = ov_read_float(&file, &pcm, 4096, &link);
        if (frames == 0) break;
        if (frames == OV_HOLE) continue;  // a gap in the data: the samples after it still play
        if (frames < 0) {
            error = "its audio data is damaged";
        } else if (ov_info(&file, link)->channels != channels || ov_info(&file, link)->rate != rate) {
            error = "its channel count or rate changes part way";
        } else {
            for (long i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c) samples.push_back(pcm[c][i]);
        }
    }
    ov_clear(&file);
    if (error.empty() && samples.empty()) error = "it holds no sound";
    if (!error.empty()) {
        Log::Error("Cannot load audio clip " + path + ": " + error);
        return nullptr;
    }
    std::string name = std::filesystem::path(path).stem().string();
    auto clip = AudioClip::Create(name, samples.size() / static_cast<std::size_t>(channels), channels, rate, false);
    if (!clip) {
        Log::Error("Cannot load audio clip " + path + ": its sound does not fit a clip");
        return nullptr;
    }
    clip->SetData(samples.data(), samples.size(), 0);
    return clip;
}

}  // namespace engine
