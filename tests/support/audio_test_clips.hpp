/*
 * Builds mono or multichannel clips in memory by calling a function for each frame and channel, so
 * audio tests know every sample without needing a sound file.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/audio/audio_clip.hpp"

namespace audio_test {

// A clip whose every channel holds `sample(frame)`.
inline std::shared_ptr<engine::AudioClip> MakeClip(std::size_t frames, int channels, int rate,
                                                   const std::function<float(std::size_t frame, int channel)>& sample,
                                                   const std::string& name = "test") {
    auto clip = engine::AudioClip::Create(name, frames, channels, rate, false);
    std::vector<float> samples(frames * static_cast<std::size_t>(channels));
    // Channels are interleaved: with 2 channels, frame 3 fills samples 6 and 7.
    for (std::size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c) samples[f * channels + c] = sample(f, c);
    clip->SetData(samples.data(), samples.size(), 0);
    return clip;
}

inline std::shared_ptr<engine::AudioClip> ConstantClip(float seconds, float value, int rate = 1000) {
    // The cast drops a partial frame: 0.0015 s at 1000 Hz gives 1 frame.
    return MakeClip(static_cast<std::size_t>(seconds * rate), 1, rate, [value](std::size_t, int) { return value; });
}

}  // namespace audio_test
