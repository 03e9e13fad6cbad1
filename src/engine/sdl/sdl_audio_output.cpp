#include "engine/sdl/sdl_audio_output.hpp"

#include <SDL.h>
#include <dlfcn.h>

#include <string>

#include "engine/audio/audio_mixer.hpp"
#include "engine/core/log.hpp"

namespace engine {
namespace {
constexpr int k_Frequency = 48000;
constexpr int k_Channels = 2;
constexpr int k_BufferFrames = 1024;

// ALSA's message handler type (alsa/error.h): where the library reports its problems.
using AlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format,
                                  ...);

void IgnoreAlsaMessage(const char*, int, const char*, int, const char*, ...) {}

// ALSA writes its own diagnostics to the terminal, several lines of them when the machine
// has no sound card, while SDL reports the same failure to the app, which logs it once.
// SDL loads ALSA at run time, so the handler is set in that same library, when it is there.
void SilenceAlsa() {
    // Loaded once and never closed, so the handler stays in place while SDL loads and unloads it.
    static void* const alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!alsa) return;
    using SetHandler = int (*)(AlsaErrorHandler);
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(&IgnoreAlsaMessage);
}
}  // namespace

std::unique_ptr<SdlAudioOutput> SdlAudioOutput::Open() {
    SilenceAlsa();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        Log::Warning(std::string("No sound: the audio system could not be started (") + SDL_GetError() + ")");
        return nullptr;
    }
    std::unique_ptr<SdlAudioOutput> output(new SdlAudioOutput());
    SDL_AudioSpec wanted{};
    wanted.freq = k_Frequency;
    wanted.format = AUDIO_F32SYS;
    wanted.channels = k_Channels;
    wanted.samples = k_BufferFrames;
    wanted.callback = &SdlAudioOutput::Callback;
    wanted.userdata = output.get();
    SDL_AudioSpec obtained{};
    // The mixer resamples and spreads channels itself; SDL converts only the sample format.
    output->_device = SDL_OpenAudioDevice(nullptr, 0, &wanted, &obtained,
                                          SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (output->_device == 0) {
        Log::Warning(std::string("No sound: no audio output device could be opened (") + SDL_GetError() + ")");
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    output->_frequency = obtained.freq;
    output->_channels = obtained.channels;
    Log::Info("Audio output: " + std::to_string(obtained.freq) + " Hz, " + std::to_string(obtained.channels) +
              " channels (" + SDL_GetCurrentAudioDriver() + ")");
    SDL_PauseAudioDevice(output->_device, 0);
    return output;
}

SdlAudioOutput::~SdlAudioOutput() {
    // Closing waits for a callback in progress, so none runs after this object is gone.
    SDL_CloseAudioDevice(_device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioOutput::Callback(void* userdata, std::uint8_t* stream, int length) {
    auto* output = static_cast<SdlAudioOutput*>(userdata);
    const auto frames = static_cast<std::size_t>(length) / sizeof(float) / static_cast<std::size_t>(output->_channels);
    AudioMixer::Get().Mix(reinterpret_cast<float*>(stream), frames, output->_channels, output->_frequency);
}

}  // namespace engine
