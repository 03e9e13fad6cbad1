/*
 * Checks microphone requests and passes them to the one installed backend. Each call that takes a
 * device name first turns it into a listed device through Resolve, and an empty result ends the
 * call there. Start also checks the sizes and creates the clip that the backend fills.
 */
#include "engine/audio/microphone.hpp"

#include <algorithm>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {
constexpr int k_MaxLengthSeconds = 3600;
constexpr int k_MaxFrequency = 384000;

// A static inside the function is built on first use, so a call made during another file's static
// initialisation still finds it.
std::unique_ptr<MicrophoneBackend>& Backend() {
    static std::unique_ptr<MicrophoneBackend> backend;
    return backend;
}
}  // namespace

void Microphone::SetBackend(std::unique_ptr<MicrophoneBackend> backend) { Backend() = std::move(backend); }

std::vector<std::string> Microphone::Devices() { return Backend() ? Backend()->Devices() : std::vector<std::string>{}; }

// Without a backend the device list is empty, so a name that comes back non-empty implies a
// backend exists. The callers rely on this when they use Backend() without a null check.
std::string Microphone::Resolve(const std::string& deviceName) {
    std::vector<std::string> devices = Devices();
    if (deviceName.empty()) return devices.empty() ? std::string() : devices.front();
    return std::find(devices.begin(), devices.end(), deviceName) != devices.end() ? deviceName : std::string();
}

std::shared_ptr<AudioClip> Microphone::Start(const std::string& deviceName, bool loop, int lengthSeconds,
                                             int frequency) {
    std::string device = Resolve(deviceName);
    if (device.empty()) {
        Log::Error(deviceName.empty() ? std::string("Cannot start recording: there is no microphone")
                                      : "Cannot start recording: no microphone is called \"" + deviceName + "\"");
        return nullptr;
    }
    if (lengthSeconds < 1 || lengthSeconds > k_MaxLengthSeconds || frequency < 1 || frequency > k_MaxFrequency) {
        Log::Error("Cannot start recording from \"" + device + "\": " + std::to_string(lengthSeconds) +
                   " seconds at " + std::to_string(frequency) + " Hz is not a usable clip");
        return nullptr;
    }
    // Ends the running capture first, so the device is not asked to fill two clips at once.
    if (Backend()->IsRecording(device)) Backend()->End(device);
    // The largest clip is 3600 * 384000 = 1382400000 frames, so its frame numbers also fit the int
    // that GetPosition returns.
    auto frames = static_cast<std::size_t>(lengthSeconds) * static_cast<std::size_t>(frequency);
    std::shared_ptr<AudioClip> clip = AudioClip::Create("Microphone", frames, 1, frequency, false);
    if (!clip || !Backend()->Start(device, clip, loop)) return nullptr;
    return clip;
}

int Microphone::GetPosition(const std::string& deviceName) {
    std::string device = Resolve(deviceName);
    return device.empty() ? 0 : Backend()->Position(device);
}

bool Microphone::IsRecording(const std::string& deviceName) {
    std::string device = Resolve(deviceName);
    return !device.empty() && Backend()->IsRecording(device);
}

void Microphone::End(const std::string& deviceName) {
    std::string device = Resolve(deviceName);
    if (!device.empty()) Backend()->End(device);
}

}  // namespace engine
