/*
 * Holds a clip's samples as one interleaved buffer that is either zeroed at creation or filled
 * from an Ogg Vorbis file on first need. Both factories go through Make, whose size checks let the
 * rest of the code multiply frames by channels without overflow. Reading, writing and mixing take
 * the clip's mutex and then call LoadLocked, so whoever comes first pays for the decoding and the
 * others wait. A failed decode still counts as loaded: the clip stays usable, with silence where
 * data is lacking, or has no samples at all if memory ran out.
 */
#include "engine/audio/audio_clip.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/audio/ogg_vorbis.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {
// As many values as a 32-bit signed count can address, the range callers index with.
constexpr std::size_t k_MaxSamples = std::numeric_limits<std::int32_t>::max();
// The message in Make spells this limit out, so the two have to change together.
constexpr int k_MaxChannels = 8;
// Frames decoded per read of a clip's file.
constexpr std::size_t k_DecodeFrames = 16384;
}  // namespace

AudioClip::AudioClip(std::string name, std::size_t frames, int channels, int frequency, std::string file)
    : _name(std::move(name)), _frames(frames), _channels(channels), _frequency(frequency), _file(std::move(file)) {}

std::shared_ptr<AudioClip> AudioClip::Make(std::string name, std::size_t frames, int channels, int frequency,
                                           std::string file) {
    // The channel check comes before the division by the channel count, which would otherwise
    // divide by zero. Dividing the limit instead of multiplying the sizes avoids overflow: a
    // stereo clip may have at most 2147483647 / 2 = 1073741823 frames.
    const char* problem = nullptr;
    if (frames == 0)
        problem = "it needs at least one frame";
    else if (channels < 1 || channels > k_MaxChannels)
        problem = "the channel count must be 1 to 8";
    else if (frequency <= 0)
        problem = "the frequency must be positive";
    else if (frames > k_MaxSamples / static_cast<std::size_t>(channels))
        problem = "it would hold too many samples";
    if (problem) {
        Log::Error("Cannot create audio clip \"" + name + "\"" + (file.empty() ? "" : " of " + file) + ": " + problem);
        return nullptr;
    }
    // The constructor is private, so std::make_shared could not reach it.
    return std::shared_ptr<AudioClip>(new AudioClip(std::move(name), frames, channels, frequency, std::move(file)));
}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::size_t frames, int channels, int frequency,
                                             bool /*stream*/) {
    // The name is copied here, not moved, because the out-of-memory message below still needs it.
    std::shared_ptr<AudioClip> clip = Make(name, frames, channels, frequency, "");
    if (!clip) return nullptr;
    try {
        clip->_samples.assign(frames * static_cast<std::size_t>(channels), 0.0f);
    } catch (const std::bad_alloc&) {
        Log::Error("Cannot create audio clip \"" + name + "\": out of memory");
        return nullptr;
    }
    // With both flags set, LoadLocked never tries to decode this clip, which has no file. No lock
    // is needed, as nobody else holds the clip yet.
    clip->_loaded = clip->_whole = true;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::CreateFromFile(std::string name, std::size_t frames, int channels,
                                                     int frequency, std::string file) {
    return Make(std::move(name), frames, channels, frequency, std::move(file));
}

bool AudioClip::LoadSamples() const {
    std::lock_guard lock(_mutex);
    return LoadLocked();
}

bool AudioClip::LoadLocked() const {
    if (!_loaded) {
        // Set before decoding, so a failed attempt is neither repeated nor logged again; later
        // calls just return _whole.
        _loaded = true;
        DecodeFile();
    }
    return _whole;
}

// Expects _mutex to be held. Every early return leaves _whole false, and the buffer is zeroed
// first, so frames that are never decoded play as silence.
void AudioClip::DecodeFile() const {
    const std::string cannot = "Cannot decode audio clip " + _file + ": ";
    const std::size_t values = _frames * static_cast<std::size_t>(_channels);
    try {
        _samples.assign(values, 0.0f);
    } catch (const std::bad_alloc&) {
        Log::Error(cannot + "out of memory for its " + std::to_string(_frames) + " frames; it plays as silence");
        return;
    }
    std::string error;
    std::unique_ptr<OggVorbisReader> reader = OggVorbisReader::Open(_file, error);
    if (reader && (reader->Channels() != _channels || reader->Rate() != _frequency))
        error = "it has changed since it was opened";
    std::size_t done = 0;
    if (error.empty()) {
        // The decoder's length may differ a little from the last page's: the clip keeps its own.
        const std::size_t decoded = std::min(_frames, reader->Frames());
        while (done < decoded) {
            const std::size_t got = reader->Read(_samples.data() + done * static_cast<std::size_t>(_channels),
                                                 std::min(k_DecodeFrames, decoded - done), error);
            done += got;
            // A read of no frames ends the loop even without an error, since it would otherwise
            // spin forever.
            if (got == 0 || !error.empty()) break;
        }
    }
    if (!error.empty()) {
        Log::Error(cannot + error + "; it plays as silence from frame " + std::to_string(done) + " of its " +
                   std::to_string(_frames));
        return;
    }
    if (reader->MissingFrames() > 0) {
        Log::Error(cannot + "its audio data is damaged; " + std::to_string(reader->MissingFrames()) + " of its " +
                   std::to_string(_frames) + " frames are lost and play as silence");
        return;
    }
    _whole = true;
}

bool AudioClip::InRange(const char* operation, std::size_t count, std::size_t offsetFrames) const {
    const std::size_t values = _frames * static_cast<std::size_t>(_channels);
    const std::size_t offset = offsetFrames * static_cast<std::size_t>(_channels);
    // The offset is checked first, so the subtraction cannot wrap below zero. In a stereo clip of
    // 100 frames, frame 90 is value 180 of 200: 20 values fit, 21 do not. An offset of exactly 100
    // passes only with a count of 0.
    if (offsetFrames <= _frames && count <= values - offset) return true;
    Log::Error(std::string(operation) + " on audio clip \"" + _name + "\": " + std::to_string(count) +
               " values from frame " + std::to_string(offsetFrames) + " exceed its " + std::to_string(_frames) +
               " frames");
    return false;
}

bool AudioClip::GetData(float* out, std::size_t count, std::size_t offsetFrames) const {
    if (!InRange("GetData", count, offsetFrames)) return false;
    std::lock_guard lock(_mutex);
    LoadLocked();
    if (_samples.empty()) return false;
    auto first = _samples.begin() + static_cast<std::ptrdiff_t>(offsetFrames * _channels);
    std::copy_n(first, count, out);
    return true;
}

bool AudioClip::SetData(const float* data, std::size_t count, std::size_t offsetFrames) {
    if (!InRange("SetData", count, offsetFrames)) return false;
    std::lock_guard lock(_mutex);
    // Decoding comes before the write, so a later first use cannot decode the file over the new
    // values.
    LoadLocked();
    if (_samples.empty()) return false;
    std::copy_n(data, count, _samples.begin() + static_cast<std::ptrdiff_t>(offsetFrames * _channels));
    return true;
}

void AudioClip::ReadSamples(const std::function<void(std::span<const float>)>& read) const {
    std::lock_guard lock(_mutex);
    LoadLocked();
    // The callback runs with the mutex held, and the mutex is not recursive: it must not call
    // LoadSamples, GetData, SetData or ReadSamples on this same clip. The plain getters take no
    // lock and are fine.
    read(_samples);
}

}  // namespace engine
