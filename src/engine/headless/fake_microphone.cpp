/*
 * Simulates recording without a thread of its own: Start only notes the playback time, and
 * Position, IsRecording and End first run CatchUp, which computes the samples due since then and
 * writes them into the shared clip. Frame counts run on unwrapped from the start of a capture and
 * are reduced to the clip length only where a place in the clip is needed.
 */
#include "engine/headless/fake_microphone.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_clock.hpp"

namespace engine {

FakeMicrophone::FakeMicrophone(std::vector<std::string> devices) : _devices(std::move(devices)) {}

FakeMicrophone::Signal FakeMicrophone::Sine(double frequency, float amplitude) {
    return [frequency, amplitude](double seconds) {
        return amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * frequency * seconds));
    };
}

bool FakeMicrophone::Start(const std::string& device, std::shared_ptr<AudioClip> clip, bool loop) {
    // Starting again on the same device replaces its earlier capture and counts from 0.
    _captures[device] = Capture{std::move(clip), loop, PlaybackNow(), 0, true};
    return true;
}

void FakeMicrophone::CatchUp(Capture& capture) const {
    if (!capture.recording) return;
    const AudioClip& clip = *capture.clip;
    const auto length = static_cast<long long>(clip.Frames());
    auto due = static_cast<long long>(std::floor((PlaybackNow() - capture.startedAt + k_ClockSlack) * clip.Frequency()));
    // Without looping the capture ends with the clip, so frames due beyond its length are dropped.
    if (!capture.loop) due = std::min(due, length);
    // Looping over a long gap: only the last clip-length of frames survives.
    long long from = std::max(capture.captured, due - length);
    std::vector<float> samples;
    while (from < due) {
        // Each pass writes one unbroken run up to the end of the clip. With length 100, captured
        // 50 and due 380, from starts at 280: 20 frames go to place 80, then 80 frames to place 0.
        long long at = from % length;
        long long count = std::min(due - from, length - at);
        samples.resize(static_cast<std::size_t>(count));
        for (long long i = 0; i < count; ++i)
            samples[static_cast<std::size_t>(i)] =
                _signal ? _signal(static_cast<double>(from + i) / clip.Frequency()) : 0.0f;
        capture.clip->SetData(samples.data(), samples.size(), static_cast<std::size_t>(at));
        from += count;
    }
    capture.captured = std::max(capture.captured, due);
    if (!capture.loop && capture.captured >= length) capture.recording = false;
}

FakeMicrophone::Signal FakeMicrophone::Recording(std::shared_ptr<const AudioClip> clip) {
    if (!clip || clip->Frames() == 0) return [](double) { return 0.0f; };
    std::vector<float> interleaved(clip->Frames() * static_cast<std::size_t>(clip->Channels()));
    clip->GetData(interleaved.data(), interleaved.size(), 0);
    // Shared, so that copies of the returned function use one set of samples.
    auto heard = std::make_shared<std::vector<float>>(clip->Frames());
    for (std::size_t f = 0; f < heard->size(); ++f) (*heard)[f] = interleaved[f * clip->Channels()];
    const double rate = clip->Frequency();
    return [heard, rate](double seconds) {
        const double frames = static_cast<double>(heard->size());
        // At a rate of 4, 0.375 seconds gives 1.5: half of sample 1 plus half of sample 2. The
        // last sample blends into the first.
        const double at = std::fmod(seconds * rate, frames);
        const auto index = static_cast<std::size_t>(at);
        const auto weight = static_cast<float>(at - static_cast<double>(index));
        const float next = (*heard)[(index + 1) % heard->size()];
        return (*heard)[index] * (1.0f - weight) + next * weight;
    };
}

int FakeMicrophone::Position(const std::string& device) {
    auto it = _captures.find(device);
    if (it == _captures.end()) return 0;
    CatchUp(it->second);
    // A finished capture gives 0, as an unknown device does; IsRecording tells these from one that
    // has just begun.
    if (!it->second.recording) return 0;
    return static_cast<int>(it->second.captured % static_cast<long long>(it->second.clip->Frames()));
}

bool FakeMicrophone::IsRecording(const std::string& device) {
    auto it = _captures.find(device);
    if (it == _captures.end()) return false;
    CatchUp(it->second);
    return it->second.recording;
}

void FakeMicrophone::End(const std::string& device) {
    auto it = _captures.find(device);
    if (it == _captures.end()) return;
    CatchUp(it->second);
    _captures.erase(it);
}

}  // namespace engine
