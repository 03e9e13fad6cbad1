#include "engine/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/audio/audio_clip.hpp"

namespace engine {

AudioMixer& AudioMixer::Get() {
    static AudioMixer mixer;
    return mixer;
}

AudioMixer::VoiceId AudioMixer::Start(std::shared_ptr<const AudioClip> clip, float gain, bool loop) {
    VoiceId id = _nextId++;
    _voices.push_back({id, std::move(clip), gain, loop});
    Publish();
    return id;
}

void AudioMixer::Stop(VoiceId id) {
    if (std::erase_if(_voices, [id](const Voice& v) { return v.id == id; }) > 0) Publish();
}

void AudioMixer::Publish() {
    std::lock_guard lock(_mutex);
    _published = _voices;
    ++_publishedVersion;
}

void AudioMixer::TakePublished() {
    std::vector<Voice> published;
    {
        std::lock_guard lock(_mutex);
        if (_publishedVersion == _mixedVersion) return;
        _mixedVersion = _publishedVersion;
        published = _published;
    }
    std::vector<PlayingVoice> next;
    next.reserve(published.size());
    for (auto& voice : published) {
        auto known = std::find_if(_playing.begin(), _playing.end(),
                                  [&](const PlayingVoice& p) { return p.voice.id == voice.id; });
        PlayingVoice playing{std::move(voice)};
        if (known != _playing.end()) {
            playing.position = known->position;
            playing.finished = known->finished;
        }
        next.push_back(std::move(playing));
    }
    _playing = std::move(next);
}

void AudioMixer::Mix(float* out, std::size_t frames, int channels, int rate) {
    if (!out || channels < 1) return;
    std::fill_n(out, frames * static_cast<std::size_t>(channels), 0.0f);
    if (rate <= 0) return;
    TakePublished();
    for (auto& playing : _playing)
        if (!playing.finished && playing.voice.clip) MixVoice(playing, out, frames, channels, rate);
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::MixVoice(PlayingVoice& playing, float* out, std::size_t frames, int channels, int rate) {
    const AudioClip& clip = *playing.voice.clip;
    const auto clipFrames = static_cast<double>(clip.Frames());
    const int clipChannels = clip.Channels();
    const double step = static_cast<double>(clip.Frequency()) / rate;
    const float gain = playing.voice.gain;
    const bool loop = playing.voice.loop;

    clip.ReadSamples([&](std::span<const float> samples) {
        auto value = [&](std::size_t frame, int channel) -> float {
            const float* f = samples.data() + frame * clipChannels;
            if (channels == 1 && clipChannels > 1) {
                float sum = 0;
                for (int c = 0; c < clipChannels; ++c) sum += f[c];
                return sum / clipChannels;
            }
            return f[channel % clipChannels];
        };
        double position = playing.position;
        for (std::size_t i = 0; i < frames; ++i) {
            if (position >= clipFrames) {
                if (!loop) {
                    playing.finished = true;
                    break;
                }
                position = std::fmod(position, clipFrames);
            }
            auto first = static_cast<std::size_t>(position);
            std::size_t second = first + 1;
            if (second >= clip.Frames()) second = loop ? 0 : first;
            auto weight = static_cast<float>(position - static_cast<double>(first));
            for (int c = 0; c < channels; ++c) {
                float a = value(first, c);
                float b = value(second, c);
                out[i * channels + c] += (a + (b - a) * weight) * gain;
            }
            position += step;
        }
        playing.position = position;
    });
}

}  // namespace engine
