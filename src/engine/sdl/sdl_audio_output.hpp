#pragma once

#include <cstdint>
#include <memory>

namespace engine {

// The speakers: an SDL playback device whose callback pulls the AudioMixer on SDL's
// audio thread. The mixer holds its lock only for a copy of the voice list, so the main
// thread is never held up by mixing.
class SdlAudioOutput {
public:
    // Null, with a warning, when no playback device opens (no sound card): the app then
    // runs silent.
    static std::unique_ptr<SdlAudioOutput> Open();
    ~SdlAudioOutput();
    SdlAudioOutput(const SdlAudioOutput&) = delete;
    SdlAudioOutput& operator=(const SdlAudioOutput&) = delete;

    int Frequency() const { return _frequency; }
    int Channels() const { return _channels; }

private:
    SdlAudioOutput() = default;
    static void Callback(void* userdata, std::uint8_t* stream, int length);

    std::uint32_t _device = 0;
    int _frequency = 0;
    int _channels = 0;
};

}  // namespace engine
