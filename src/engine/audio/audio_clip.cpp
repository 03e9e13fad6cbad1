#include "engine/audio/audio_clip.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>

#include "engine/core/log.hpp"

namespace engine {
namespace {
// As many values as a 32-bit signed count can address, the range callers index with.
constexpr std::size_t k_MaxSamples = std::numeric_limits<std::int32_t>::max();
constexpr int k_MaxChannels = 8;
}  // namespace

AudioClip::AudioClip(std::string name, std::size_t frames, int channels, int frequency)
    : _name(std::move(name)),
      _frames(frames),
      _channels(channels),
      _frequency(frequency),
      _samples(frames * static_cast<std::size_t>(channels), 0.0f) {}

std::shared_ptr<AudioClip> AudioClip::Create(std::string name, std::size_t frames, int channels, int frequency,
                                             bool /*stream*/) {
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
        Log::Error("Cannot create audio clip \"" + name + "\": " + problem);
        return nullptr;
    }
    try {
        return std::shared_ptr<AudioClip>(new AudioClip(name, frames, channels, frequency));
    } catch (const std::bad_alloc&) {
        Log::Error("Cannot create audio clip \"" + name + "\": out of memory");
        return nullptr;
    }
}

bool AudioClip::InRange(const char* operation, std::size_t count, std::size_t offsetFrames) const {
    std::size_t offset = offsetFrames * static_cast<std::size_t>(_channels);
    if (offsetFrames <= _frames && count <= _samples.size() - offset) return true;
    Log::Error(std::string(operation) + " on audio clip \"" + _name + "\": " + std::to_string(count) +
               " values from frame " + std::to_string(offsetFrames) + " exceed its " + std::to_string(_frames) +
               " frames");
    return false;
}

bool AudioClip::GetData(float* out, std::size_t count, std::size_t offsetFrames) const {
    if (!InRange("GetData", count, offsetFrames)) return false;
    std::lock_guard lock(_mutex);
    auto first = _samples.begin() + static_cast<std::ptrdiff_t>(offsetFrames * _channels);
    std::copy_n(first, count, out);
    return true;
}

bool AudioClip::SetData(const float* data, std::size_t count, std::size_t offsetFrames) {
    if (!InRange("SetData", count, offsetFrames)) return false;
    std::lock_guard lock(_mutex);
    std::copy_n(data, count, _samples.begin() + static_cast<std::ptrdiff_t>(offsetFrames * _channels));
    return true;
}

void AudioClip::ReadSamples(const std::function<void(std::span<const float>)>& read) const {
    std::lock_guard lock(_mutex);
    read(_samples);
}

}  // namespace engine
