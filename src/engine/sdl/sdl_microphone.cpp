/*
 * Records from SDL capture devices into audio clips, with one capture per device name. SDL's audio
 * thread appends samples to a queue under its lock, and draining takes them out and writes them to
 * the clip on the calling thread. Frames are counted from the start of the recording, and the
 * count modulo the clip length gives the place in the clip.
 */
#include "engine/sdl/sdl_microphone.hpp"

#include <SDL.h>

#include <algorithm>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {
constexpr int k_BufferFrames = 1024;
}  // namespace

std::unique_ptr<SdlMicrophone> SdlMicrophone::Create() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No microphone: the audio system could not be started (") + SDL_GetError() + ")");
        return nullptr;
    }
    return std::unique_ptr<SdlMicrophone>(new SdlMicrophone());
}

SdlMicrophone::~SdlMicrophone() {
    // Devices close before their captures are freed, because each callback holds a raw pointer to
    // its capture.
    for (auto& [name, capture] : _captures) Close(*capture);
    _captures.clear();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::vector<std::string> SdlMicrophone::Devices() {
    std::vector<std::string> names;
    int count = SDL_GetNumAudioDevices(1);
    for (int i = 0; i < count; ++i)
        if (const char* name = SDL_GetAudioDeviceName(i, 1)) names.emplace_back(name);
    return names;
}

bool SdlMicrophone::Start(const std::string& device, std::shared_ptr<AudioClip> clip, bool loop) {
    End(device);
    auto capture = std::make_unique<Capture>();
    capture->clip = std::move(clip);
    capture->loop = loop;
    capture->length = static_cast<long long>(capture->clip->Frames());

    SDL_AudioSpec wanted{};
    wanted.freq = capture->clip->Frequency();
    wanted.format = AUDIO_F32SYS;
    wanted.channels = 1;
    wanted.samples = k_BufferFrames;
    wanted.callback = &SdlMicrophone::Callback;
    // The capture is on the heap, so this pointer stays valid when its owner moves into the map.
    wanted.userdata = capture.get();
    SDL_AudioSpec obtained{};
    // The final 0 allows no changes to the wanted format, so SDL converts to mono floats at the
    // clip's rate and the callback can count each float as one frame.
    capture->device = SDL_OpenAudioDevice(device.c_str(), 1, &wanted, &obtained, 0);
    if (capture->device == 0) {
        Log::Error("Cannot start recording from \"" + device + "\": " + SDL_GetError());
        return false;
    }
    Log::Info("Recording from \"" + device + "\" at " + std::to_string(wanted.freq) + " Hz");
    SDL_PauseAudioDevice(capture->device, 0);
    _captures[device] = std::move(capture);
    return true;
}

void SdlMicrophone::Callback(void* userdata, std::uint8_t* stream, int length) {
    auto& capture = *static_cast<Capture*>(userdata);
    const auto* samples = reinterpret_cast<const float*>(stream);
    auto frames = static_cast<long long>(static_cast<std::size_t>(length) / sizeof(float));
    Queue& queue = capture.queue;
    std::lock_guard lock(queue.mutex);
    // A clip that does not loop takes no more than its length; a looping one keeps only
    // the newest clip-length of frames, which is all that survives the wrap anyway.
    if (!capture.loop) frames = std::min(frames, capture.length - queue.delivered);
    if (frames <= 0) return;
    queue.samples.insert(queue.samples.end(), samples, samples + frames);
    queue.delivered += frames;
    // With a length of 1000, 900 queued frames and 1024 new ones leave 924 too many. The oldest
    // go, but `delivered` still counts them, so draining can work out where the rest belong.
    auto excess = static_cast<long long>(queue.samples.size()) - capture.length;
    if (excess > 0) queue.samples.erase(queue.samples.begin(), queue.samples.begin() + excess);
}

void SdlMicrophone::Close(Capture& capture) {
    // Zeroing the handle makes a second call harmless: a finished recording is closed by draining
    // and again when it is ended.
    if (capture.device != 0) SDL_CloseAudioDevice(capture.device);
    capture.device = 0;
}

void SdlMicrophone::Drain(Capture& capture) {
    if (!capture.recording) return;
    std::vector<float> samples;
    long long delivered = 0;
    {
        std::lock_guard lock(capture.queue.mutex);
        // Swapping keeps the lock short for the audio thread; the count is read under the same
        // lock so that it matches the samples.
        samples.swap(capture.queue.samples);
        delivered = capture.queue.delivered;
    }
    // The samples are the last of those delivered. With a length of 1000, 2300 delivered and 500
    // taken, `from` is 1800: 200 frames go to position 800 and the other 300 to position 0.
    long long from = delivered - static_cast<long long>(samples.size());
    std::size_t offset = 0;
    while (offset < samples.size()) {
        long long at = (from + static_cast<long long>(offset)) % capture.length;
        auto count = static_cast<std::size_t>(
            std::min<long long>(capture.length - at, static_cast<long long>(samples.size() - offset)));
        capture.clip->SetData(samples.data() + offset, count, static_cast<std::size_t>(at));
        offset += count;
    }
    capture.written = delivered;
    // A full clip closes its device here and not in the callback, since closing waits for the
    // callback to finish. The capture stays in the map until it is ended.
    if (!capture.loop && capture.written >= capture.length) {
        capture.recording = false;
        Close(capture);
    }
}

void SdlMicrophone::Drain() {
    for (auto& [name, capture] : _captures) Drain(*capture);
}

SdlMicrophone::Capture* SdlMicrophone::Find(const std::string& device) {
    auto it = _captures.find(device);
    if (it == _captures.end()) return nullptr;
    // Draining first brings the position and the recording state up to date before the caller
    // reads them.
    Drain(*it->second);
    return it->second.get();
}

int SdlMicrophone::Position(const std::string& device) {
    Capture* capture = Find(device);
    // A finished recording also gives 0, as does a loop that has just wrapped, so a zero alone
    // doesn't tell whether recording goes on.
    if (!capture || !capture->recording) return 0;
    return static_cast<int>(capture->written % capture->length);
}

bool SdlMicrophone::IsRecording(const std::string& device) {
    Capture* capture = Find(device);
    return capture && capture->recording;
}

void SdlMicrophone::End(const std::string& device) {
    auto it = _captures.find(device);
    if (it == _captures.end()) return;
    // Closing waits for a callback in progress; what it delivered is still written.
    Close(*it->second);
    Drain(*it->second);
    _captures.erase(it);
}

}  // namespace engine
