#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Sound held in memory as interleaved float samples (-1 to 1), shared as an asset.
// A frame is one sample per channel. Sample access is guarded, so the audio thread may
// mix a clip while the main thread writes into it (a microphone filling its clip).
class AudioClip {
public:
    // Null (logged) when the sizes cannot make a clip. Samples start silent. Clips are
    // always held whole in memory, so a request to stream makes no difference.
    static std::shared_ptr<AudioClip> Create(std::string name, std::size_t frames, int channels, int frequency,
                                             bool stream);

    const std::string& Name() const { return _name; }
    std::size_t Frames() const { return _frames; }
    int Channels() const { return _channels; }
    int Frequency() const { return _frequency; }
    // Seconds.
    float Length() const { return static_cast<float>(static_cast<double>(_frames) / _frequency); }

    // Copies `count` interleaved values starting at frame `offsetFrames`. False (logged,
    // nothing copied) when the range does not lie inside the clip.
    bool GetData(float* out, std::size_t count, std::size_t offsetFrames) const;
    bool SetData(const float* data, std::size_t count, std::size_t offsetFrames);

    // Runs `read` over all samples while writers are held off; for the mixer.
    void ReadSamples(const std::function<void(std::span<const float>)>& read) const;

private:
    AudioClip(std::string name, std::size_t frames, int channels, int frequency);
    bool InRange(const char* operation, std::size_t count, std::size_t offsetFrames) const;

    std::string _name;
    std::size_t _frames;
    int _channels;
    int _frequency;
    mutable std::mutex _mutex;
    std::vector<float> _samples;
};

}  // namespace engine
