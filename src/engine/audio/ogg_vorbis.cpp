/*
 * Decodes Ogg Vorbis through libvorbisfile and makes audio clips from such files. Open checks that
 * every chained stream has the same format and fixes the length, and Read then delivers exactly
 * that many frames per pass unless decoding fails, padding with silence where the data runs short.
 * Rewind starts another pass. OpenOggVorbis takes the sizes from the headers where it can and
 * opens a reader only when they do not suffice; LoadOggVorbis also decodes the samples.
 */
#include "engine/audio/ogg_vorbis.hpp"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/ogg_vorbis_headers.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {

// Frames asked of the decoder per call; it hands back at most one packet's worth anyway.
constexpr int k_DecodeBlock = 4096;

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

// Owns the libvorbisfile state. The open flag is set only after ov_fopen succeeds, so the
// destructor does not clear a state that was never set up.
struct OggVorbisReader::File {
    OggVorbis_File vorbis{};
    bool open = false;
    bool dataEnded = false;  // the decoder has no more frames, whatever the headers said
    ~File() {
        if (open) ov_clear(&vorbis);
    }
};

OggVorbisReader::OggVorbisReader(std::unique_ptr<File> file) : _file(std::move(file)) {}

OggVorbisReader::~OggVorbisReader() = default;

std::unique_ptr<OggVorbisReader> OggVorbisReader::Open(const std::string& path, std::string& error) {
    auto file = std::make_unique<File>();
    if (int code = ov_fopen(path.c_str(), &file->vorbis); code != 0) {
        error = OpenErrorText(code);
        return nullptr;
    }
    file->open = true;
    // The first stream's format is the reference that the later ones must match.
    const vorbis_info* first = ov_info(&file->vorbis, 0);
    for (long link = 1; link < ov_streams(&file->vorbis); ++link) {
        const vorbis_info* info = ov_info(&file->vorbis, static_cast<int>(link));
        if (info->channels != first->channels || info->rate != first->rate) {
            error = "its channel count or rate changes part way";
            return nullptr;
        }
    }
    // Link -1 asks for the total over all chained streams; a negative answer is an error code.
    const ogg_int64_t frames = ov_pcm_total(&file->vorbis, -1);
    if (frames <= 0) {
        error = frames == 0 ? "it holds no sound" : "its length cannot be read";
        return nullptr;
    }
    // Opening a file of several chained streams leaves it at the start of the last one.
    if (ov_streams(&file->vorbis) > 1 && ov_raw_seek(&file->vorbis, 0) != 0) {
        error = "it cannot go back to its start";
        return nullptr;
    }
    // The constructor is private, so std::make_unique cannot call it. Moving the pointer leaves
    // the File where it is, and first stays valid for the lines below.
    std::unique_ptr<OggVorbisReader> reader(new OggVorbisReader(std::move(file)));
    reader->_channels = first->channels;
    reader->_rate = static_cast<int>(first->rate);
    reader->_frames = static_cast<std::size_t>(frames);
    return reader;
}

std::size_t OggVorbisReader::Read(float* out, std::size_t frames, std::string& error) {
    // _position never passes _frames, because it grows by at most this clamped count; the
    // subtraction cannot wrap.
    frames = std::min(frames, _frames - _position);
    const auto channels = static_cast<std::size_t>(_channels);
    std::size_t done = 0;
    while (done < frames && !_file->dataEnded) {
        float** pcm = nullptr;
        int link = 0;
        // One call may return fewer frames than asked, so the loop goes on until the request is
        // met, the data ends or an error comes.
        const long got = ov_read_float(&_file->vorbis, &pcm, static_cast<int>(std::min<std::size_t>(frames - done, k_DecodeBlock)), &link);
        if (got == OV_HOLE) continue;  // a gap in the data: the frames after it still play
        if (got < 0) {
            error = "its audio data is damaged";
            break;
        }
        if (got == 0) {
            _file->dataEnded = true;
            break;
        }
        // The decoder gives one array per channel, while out wants the channels of a frame side by
        // side. With one channel the two layouts are the same and a plain copy does.
        float* to = out + done * channels;
        if (channels == 1) {
            std::memcpy(to, pcm[0], static_cast<std::size_t>(got) * sizeof(float));
        } else {
            for (long i = 0; i < got; ++i)
                for (std::size_t c = 0; c < channels; ++c) *to++ = pcm[c][i];
        }
        done += static_cast<std::size_t>(got);
    }
    // If the headers promise 1000 frames and the decoder stops after 990, a read of 1000 adds 10
    // silent frames, raises _missing by 10 and returns 1000. Since dataEnded stays set, later
    // reads in the pass are filled without asking the decoder.
    if (_file->dataEnded && error.empty()) {
        std::fill_n(out + done * channels, (frames - done) * channels, 0.0f);
        _missing += frames - done;
        done = frames;
    }
    // Frames decoded before an error still count, so a caller can get a positive result together
    // with a reason in error.
    _position += done;
    return done;
}

bool OggVorbisReader::Rewind(std::string& error) {
    if (ov_raw_seek(&_file->vorbis, 0) != 0) {
        error = "it cannot go back to its start";
        return false;
    }
    // Left set, this flag would turn the whole next pass into silence. _missing is not reset and
    // keeps adding up over the passes.
    _file->dataEnded = false;
    _position = 0;
    return true;
}

std::shared_ptr<AudioClip> OpenOggVorbis(const std::string& path) {
    OggVorbisHeaders headers = ReadOggVorbisHeaders(path);
    // If the reader fails too, result stays NeedsDecoder and the log below gives the reason that
    // Open wrote into headers.error.
    if (headers.result == OggVorbisHeaders::Result::NeedsDecoder) {
        if (std::unique_ptr<OggVorbisReader> reader = OggVorbisReader::Open(path, headers.error)) {
            headers.channels = reader->Channels();
            headers.rate = reader->Rate();
            headers.frames = reader->Frames();
            headers.result = OggVorbisHeaders::Result::Read;
        }
    }
    if (headers.result != OggVorbisHeaders::Result::Read) {
        Log::Error("Cannot load audio clip " + path + ": " + headers.error);
        return nullptr;
    }
    // A path such as "music/theme.ogg" names the clip "theme".
    return AudioClip::CreateFromFile(std::filesystem::path(path).stem().string(), headers.frames, headers.channels,
                                     headers.rate, path);
}

std::shared_ptr<AudioClip> LoadOggVorbis(const std::string& path) {
    std::shared_ptr<AudioClip> clip = OpenOggVorbis(path);
    return clip && clip->LoadSamples() ? clip : nullptr;
}

}  // namespace engine
