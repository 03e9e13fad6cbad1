#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/microphone.hpp"

namespace engine {

// A microphone for headless runs: captures a settable signal (silence unless one is
// set) at the clip's rate as the engine's unscaled clock advances, so a capture that
// started N seconds ago holds N × rate frames. Samples due are written when any of its
// calls is made.
class FakeMicrophone : public MicrophoneBackend {
public:
    // The sample at `seconds` since the capture started.
    using Signal = std::function<float(double seconds)>;

    explicit FakeMicrophone(std::vector<std::string> devices = {"Fake Microphone"});

    void SetDevices(std::vector<std::string> devices) { _devices = std::move(devices); }
    void SetSignal(Signal signal) { _signal = std::move(signal); }
    static Signal Sine(double frequency, float amplitude);
    // A recording heard over and over from its start: the clip's first channel, read at
    // any capture rate by straight-line interpolation between its samples. Silence for a
    // missing or empty clip.
    static Signal Recording(std::shared_ptr<const AudioClip> clip);

    std::vector<std::string> Devices() override { return _devices; }
    bool Start(const std::string& device, std::shared_ptr<AudioClip> clip, bool loop) override;
    int Position(const std::string& device) override;
    bool IsRecording(const std::string& device) override;
    void End(const std::string& device) override;

private:
    struct Capture {
        std::shared_ptr<AudioClip> clip;
        bool loop = false;
        double startedAt = 0;      // unscaled engine time
        long long captured = 0;    // frames captured since the start, unwrapped
        bool recording = false;
    };

    // Writes the frames due by now into the clip.
    void CatchUp(Capture& capture) const;

    std::vector<std::string> _devices;
    Signal _signal;
    std::map<std::string, Capture> _captures;
};

}  // namespace engine
