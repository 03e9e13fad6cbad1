/*
 * Mixes the playing voices into an output buffer, resampling each clip to the output rate. Start
 * and Stop edit _voices and publish a copy under the mutex; Mix picks that copy up and keeps its
 * own playback state in _playing, so the lock is held just while the list is copied, not during
 * mixing. _voices and _playing are themselves unguarded: Start, Feed and Stop belong on one
 * thread, and Mix on one thread of its own. Streamed voices also need Feed calls, which fill the
 * stream that Mix reads from.
 */
#include "engine/audio/audio_mixer.hpp"

#include <algorithm>
#include <cmath>
#include <span>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_stream.hpp"

namespace engine {

AudioMixer& AudioMixer::Get() {
    static AudioMixer mixer;
    return mixer;
}

// The result of LoadSamples is ignored, because a damaged clip still plays, with silence in the
// gaps. A null clip gets an id as well, and Mix skips its voice.
AudioMixer::VoiceId AudioMixer::Start(std::shared_ptr<const AudioClip> clip, float gain, bool loop, bool stream) {
    std::shared_ptr<AudioStream> fromFile;
    if (clip && stream && !clip->File().empty())
        fromFile = std::make_shared<AudioStream>(clip, loop);
    else if (clip)
        clip->LoadSamples();
    VoiceId id = _nextId++;
    _voices.push_back({id, std::move(clip), gain, loop, std::move(fromFile)});
    Publish();
    return id;
}

void AudioMixer::Feed(VoiceId id) {
    auto voice = std::find_if(_voices.begin(), _voices.end(), [id](const Voice& v) { return v.id == id; });
    if (voice != _voices.end() && voice->stream) voice->stream->Fill();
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
        // An unchanged version skips copying the list, so a Mix call with no new Start or Stop
        // costs one short lock.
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
    // A stopped voice is absent from the published list, so replacing _playing drops it.
    _playing = std::move(next);
}

void AudioMixer::Mix(float* out, std::size_t frames, int channels, int rate) {
    if (!out || channels < 1) return;
    // Cleared before the rate check, so an unusable rate yields silence and not stale data; voices
    // then add onto the zeros.
    std::fill_n(out, frames * static_cast<std::size_t>(channels), 0.0f);
    if (rate <= 0) return;
    TakePublished();
    for (auto& playing : _playing)
        if (!playing.finished && playing.voice.clip) MixVoice(playing, out, frames, channels, rate);
    // Clamped after all voices are summed, so they can cancel out: 0.8 + 0.7 - 0.6 gives 0.9,
    // while clamping after each voice would give 0.4.
    for (std::size_t i = 0; i < frames * static_cast<std::size_t>(channels); ++i)
        out[i] = std::clamp(out[i], -1.0f, 1.0f);
}

void AudioMixer::MixVoice(PlayingVoice& playing, float* out, std::size_t frames, int channels, int rate) {
    const AudioClip& clip = *playing.voice.clip;
    const auto clipChannels = static_cast<std::size_t>(clip.Channels());
    if (AudioStream* stream = playing.voice.stream.get()) {
        // Read before the frames: a stream ends only after its last frame is written.
        const bool ended = stream->Ended();
        // Stream frames are numbered across loops: in a clip of 1000 frames, frame 5 of pass 2 is
        // 2005. The count is 64-bit so that long loops keep counting.
        const std::uint64_t frameCount = clip.Frames();
        const bool waiting = !MixFrames(
            playing, [&](std::size_t frame, std::uint64_t pass) { return stream->Frame(pass * frameCount + frame); },
            out, frames, channels, rate);
        stream->Release(playing.pass * frameCount + static_cast<std::uint64_t>(playing.position));
        // A missing frame ends the voice if the stream had already ended; otherwise the voice
        // stays where it is and tries again in the next Mix.
        if (waiting && ended)
            playing.finished = true;
        else if (waiting)
            stream->MarkStarved();
        return;
    }
    clip.ReadSamples([&](std::span<const float> samples) {
        if (samples.size() < clip.Frames() * clipChannels) {
            playing.finished = true;  // the clip could not be held in memory (logged)
            return;
        }
        MixFrames(
            playing, [&](std::size_t frame, std::uint64_t) { return samples.data() + frame * clipChannels; }, out,
            frames, channels, rate);
    });
}

// Adds one voice to `out`, interpolating linearly between neighbouring clip frames. Returns false
// only when frameAt has no frame to give; reaching the end of a clip that does not loop sets
// `finished` and still returns true, so it is not taken for a starved stream.
template <class FrameAt>
bool AudioMixer::MixFrames(PlayingVoice& playing, const FrameAt& frameAt, float* out, std::size_t frames,
                           int channels, int rate) {
    const AudioClip& clip = *playing.voice.clip;
    const std::size_t clipFrames = clip.Frames();
    const int clipChannels = clip.Channels();
    // Clip frames per output frame: a 22050 Hz clip at 44100 Hz steps by 0.5, so every second
    // output frame falls halfway between two clip frames.
    const double step = static_cast<double>(clip.Frequency()) / rate;
    const float gain = playing.voice.gain;
    const bool loop = playing.voice.loop;
    // Mono output averages the clip's channels. Otherwise channels repeat by remainder: a stereo
    // clip on four outputs plays 0, 1, 0, 1, and clip channels beyond the output's count are not
    // heard.
    auto value = [&](const float* frame, int channel) -> float {
        if (channels == 1 && clipChannels > 1) {
            float sum = 0;
            for (int c = 0; c < clipChannels; ++c) sum += frame[c];
            return sum / clipChannels;
        }
        return frame[channel % clipChannels];
    };
    double position = playing.position;
    std::uint64_t pass = playing.pass;
    bool complete = true;
    for (std::size_t i = 0; i < frames; ++i) {
        if (position >= static_cast<double>(clipFrames)) {
            if (!loop) {
                playing.finished = true;
                break;
            }
            // A large step can pass a short clip's end more than once: position 250.5 in 100
            // frames adds 2 passes and leaves 50.5, keeping the fraction.
            pass += static_cast<std::uint64_t>(position / static_cast<double>(clipFrames));
            position = std::fmod(position, static_cast<double>(clipFrames));
        }
        const auto first = static_cast<std::size_t>(position);
        std::size_t second = first + 1;
        std::uint64_t secondPass = pass;
        if (second >= clipFrames) {
            // At the last frame a loop blends into frame 0 of the next pass, while a single play
            // holds the last frame.
            second = loop ? 0 : first;
            if (loop) ++secondPass;
        }
        const float* a = frameAt(first, pass);
        const float* b = frameAt(second, secondPass);
        // Stops before position advances, so the next call resumes at the very frame that was
        // missing.
        if (!a || !b) {
            complete = false;
            break;
        }
        auto weight = static_cast<float>(position - static_cast<double>(first));
        for (int c = 0; c < channels; ++c) {
            const float from = value(a, c);
            // Position 2.25 takes 0.75 of frame 2 and 0.25 of frame 3: from 0.4 to 0.8 that gives
            // 0.5, before gain.
            out[i * channels + c] += (from + (value(b, c) - from) * weight) * gain;
        }
        position += step;
    }
    playing.position = position;
    playing.pass = pass;
    return complete;
}

}  // namespace engine
