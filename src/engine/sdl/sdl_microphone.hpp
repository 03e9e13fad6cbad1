#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/microphone.hpp"

namespace engine {

// Capture from SDL's recording devices. Each capture opens its device as mono float at
// the clip's rate (SDL converts from what the hardware gives). Samples arrive on SDL's
// audio thread into a small queue under a mutex; Drain() moves them into the clip on the
// main thread, and every backend call drains first, so positions are current.
class SdlMicrophone : public MicrophoneBackend {
public:
    // Null, with a warning, when the audio system cannot be started.
    static std::unique_ptr<SdlMicrophone> Create();
    ~SdlMicrophone() override;
    SdlMicrophone(const SdlMicrophone&) = delete;
    SdlMicrophone& operator=(const SdlMicrophone&) = delete;

    std::vector<std::string> Devices() override;
    bool Start(const std::string& device, std::shared_ptr<AudioClip> clip, bool loop) override;
    int Position(const std::string& device) override;
    bool IsRecording(const std::string& device) override;
    void End(const std::string& device) override;

    // Writes what the devices captured since the last call into their clips; a clip that
    // does not loop closes its device once it is full. Main thread, once per frame.
    void Drain();

private:
    // Filled by the audio thread, emptied by the main thread.
    struct Queue {
        std::mutex mutex;
        std::vector<float> samples;  // the newest captured frames, at most a clip long
        long long delivered = 0;     // frames captured since the start, unwrapped
    };
    struct Capture {
        std::shared_ptr<AudioClip> clip;
        bool loop = false;
        long long length = 0;  // clip frames
        std::uint32_t device = 0;
        long long written = 0;  // frames written into the clip, unwrapped
        bool recording = true;
        Queue queue;
    };

    SdlMicrophone() = default;
    static void Callback(void* userdata, std::uint8_t* stream, int length);
    static void Close(Capture& capture);
    void Drain(Capture& capture);
    Capture* Find(const std::string& device);

    std::map<std::string, std::unique_ptr<Capture>> _captures;
};

}  // namespace engine
