#include "engine/audio/ogg_vorbis.hpp"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <utility>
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

bool EndsWithOgg(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".ogg";
}

bool IsBlank(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isspace(c); });
}

// The encoder's libvorbis and libogg state, released in the right order.
class VorbisEncoder {
public:
    VorbisEncoder() {
        vorbis_info_init(&_info);
        vorbis_comment_init(&_comment);
    }
    ~VorbisEncoder() {
        if (_streaming) ogg_stream_clear(&_stream);
        if (_analysing) {
            vorbis_block_clear(&_block);
            vorbis_dsp_clear(&_dsp);
        }
        vorbis_comment_clear(&_comment);
        vorbis_info_clear(&_info);
        if (_file) std::fclose(_file);
    }
    VorbisEncoder(const VorbisEncoder&) = delete;
    VorbisEncoder& operator=(const VorbisEncoder&) = delete;

    bool Setup(int channels, int rate, float quality, std::string& error) {
        if (vorbis_encode_init_vbr(&_info, channels, rate, quality) != 0)
            return (error = "the encoder does not support " + std::to_string(channels) + " channels at " +
                            std::to_string(rate) + " Hz",
                    false);
        vorbis_comment_add_tag(&_comment, "ENCODER", "semilla");
        vorbis_analysis_init(&_dsp, &_info);
        vorbis_block_init(&_dsp, &_block);
        _analysing = true;
        ogg_stream_init(&_stream, static_cast<int>(std::random_device{}() & 0x7fffffff));
        _streaming = true;
        return true;
    }

    bool Open(const std::string& path, std::string& error) {
        _file = std::fopen(path.c_str(), "wb");
        if (!_file) return (error = WriteError(path), false);
        _path = path;
        ogg_packet header, comments, codebooks;
        vorbis_analysis_headerout(&_dsp, &_comment, &header, &comments, &codebooks);
        ogg_stream_packetin(&_stream, &header);
        ogg_stream_packetin(&_stream, &comments);
        ogg_stream_packetin(&_stream, &codebooks);
        ogg_page page;
        while (ogg_stream_flush(&_stream, &page) != 0)
            if (!WritePage(page, error)) return false;
        return true;
    }

    // Encodes `frames` interleaved frames; zero frames ends the stream.
    bool Write(const float* interleaved, int frames, int channels, std::string& error) {
        if (frames > 0) {
            float** buffer = vorbis_analysis_buffer(&_dsp, frames);
            for (int i = 0; i < frames; ++i)
                for (int c = 0; c < channels; ++c) {
                    float value = interleaved[i * channels + c];
                    buffer[c][i] = std::isfinite(value) ? value : 0.0f;
                }
        }
        vorbis_analysis_wrote(&_dsp, frames);
        ogg_packet packet;
        ogg_page page;
        while (vorbis_analysis_blockout(&_dsp, &_block) == 1) {
            vorbis_analysis(&_block, nullptr);
            vorbis_bitrate_addblock(&_block);
            while (vorbis_bitrate_flushpacket(&_dsp, &packet) == 1) {
                ogg_stream_packetin(&_stream, &packet);
                while (ogg_stream_pageout(&_stream, &page) != 0)
                    if (!WritePage(page, error)) return false;
            }
        }
        if (frames == 0)
            while (ogg_stream_flush(&_stream, &page) != 0)
                if (!WritePage(page, error)) return false;
        return true;
    }

    bool Close(std::string& error) {
        std::FILE* file = std::exchange(_file, nullptr);
        if (std::fclose(file) != 0) return (error = WriteError(_path), false);
        return true;
    }

private:
    static std::string WriteError(const std::string& path) {
        int code = errno;
        return "cannot write " + path + ": " + std::strerror(code) + " (error code " + std::to_string(code) + ")";
    }

    bool WritePage(const ogg_page& page, std::string& error) {
        if (std::fwrite(page.header, 1, static_cast<std::size_t>(page.header_len), _file) !=
                static_cast<std::size_t>(page.header_len) ||
            std::fwrite(page.body, 1, static_cast<std::size_t>(page.body_len), _file) !=
                static_cast<std::size_t>(page.body_len))
            return (error = WriteError(_path), false);
        return true;
    }

    vorbis_info _info{};
    vorbis_comment _comment{};
    vorbis_dsp_state _dsp{};
    vorbis_block _block{};
    ogg_stream_state _stream{};
    bool _analysing = false;
    bool _streaming = false;
    std::FILE* _file = nullptr;
    std::string _path;
};

bool Encode(const std::string& path, const AudioClip& clip, std::size_t frames, float quality, int blockFrames,
            std::string& error) {
    const int channels = clip.Channels();
    VorbisEncoder encoder;
    if (!encoder.Setup(channels, clip.Frequency(), quality, error) || !encoder.Open(path, error)) return false;
    std::vector<float> block(static_cast<std::size_t>(blockFrames) * channels);
    for (std::size_t at = 0; at < frames; at += static_cast<std::size_t>(blockFrames)) {
        auto count = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(blockFrames), frames - at));
        clip.GetData(block.data(), static_cast<std::size_t>(count) * channels, at);
        if (!encoder.Write(block.data(), count, channels, error)) return false;
    }
    return encoder.Write(nullptr, 0, channels, error) && encoder.Close(error);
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

OggVorbisWriteResult WriteOggVorbis(const std::string& path, const std::shared_ptr<const AudioClip>& clip,
                                    float quality, int blockFrames, std::size_t frameLimit) {
    OggVorbisWriteResult result;
    if (IsBlank(path)) return (result.error = "the file path is empty", result);
    if (!clip) return (result.error = "there is no audio clip to write", result);
    if (blockFrames <= 0) return (result.error = "the read block must hold at least one frame", result);
    if (clip->Channels() != 1 && clip->Channels() != 2)
        return (result.error = "only clips of one or two channels can be written, not " +
                               std::to_string(clip->Channels()),
                result);
    if (!(quality >= 0.0f && quality <= 1.0f))
        return (result.error = "the quality must be between 0 and 1", result);

    result.path = EndsWithOgg(path) ? path : path + ".ogg";
    const std::string partial = result.path + ".part";
    std::error_code fileError;
    if (!Encode(partial, *clip, std::min(clip->Frames(), frameLimit), quality, blockFrames, result.error)) {
        std::filesystem::remove(partial, fileError);
        return result;
    }
    std::filesystem::rename(partial, result.path, fileError);
    if (fileError) {
        result.error = "cannot replace " + result.path + ": " + fileError.message() + " (error code " +
                       std::to_string(fileError.value()) + ")";
        std::filesystem::remove(partial, fileError);
        return result;
    }
    result.ok = true;
    return result;
}

}  // namespace engine
