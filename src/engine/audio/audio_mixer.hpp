#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace engine {

class AudioClip;
class AudioStream;

// The process-wide sum of every sound the audio sources play, pulled by an output
// backend. Headless runs have no output: nothing pulls, and the sources still keep
// their own time from the engine clock.
//
// Threads: the main thread starts, changes and stops voices; each change publishes a
// copy of the voice list under a mutex (a short copy of clip pointers and gains). Mix
// runs on the output's audio thread (one caller at a time): it takes the newest copy
// under the same mutex, keeps its own read position per voice, and mixes without the
// lock. A voice the mixer meets for the first time plays from the clip's start, which
// is where a source starts it; a voice it already knows keeps its own position when
// other voices come and go. A clip's samples are decoded on the main thread when its voice
// starts; a streamed voice's are decoded there ahead of the mixing (AudioStream, fed by Feed).
class AudioMixer {
public:
    using VoiceId = std::uint64_t;

    static AudioMixer& Get();

    // Main thread. With `stream`, a clip made from a file plays straight from its file (its
    // samples are not decoded whole); other clips play from their samples either way.
    VoiceId Start(std::shared_ptr<const AudioClip> clip, float gain, bool loop, bool stream = false);
    void Stop(VoiceId id);
    // Decodes ahead for the voice when it streams; call once a frame while it plays.
    void Feed(VoiceId id);
    std::size_t VoiceCount() const { return _voices.size(); }

    // Writes `frames` interleaved frames of `channels` at `rate` Hz into `out`: the sum of
    // every voice, resampled linearly from its clip's rate and clamped to -1..1. A mono
    // clip feeds every channel; a mono output takes the average of the clip's channels.
    void Mix(float* out, std::size_t frames, int channels, int rate);

private:
    struct Voice {
        VoiceId id;
        std::shared_ptr<const AudioClip> clip;
        float gain;
        bool loop;
        std::shared_ptr<AudioStream> stream;  // null: plays from the clip's samples
    };
    struct PlayingVoice {
        Voice voice;
        double position = 0;    // clip frames into the current pass
        std::uint64_t pass = 0;  // passes of a loop completed
        bool finished = false;
    };

    void Publish();
    void TakePublished();
    static void MixVoice(PlayingVoice& playing, float* out, std::size_t frames, int channels, int rate);
    // Mixes frames taken by (clip frame, pass) from `frameAt`, which gives null for a frame
    // that is not there yet; the voice then waits there, and the result is false.
    template <class FrameAt>
    static bool MixFrames(PlayingVoice& playing, const FrameAt& frameAt, float* out, std::size_t frames,
                          int channels, int rate);

    // Main thread only.
    std::vector<Voice> _voices;
    VoiceId _nextId = 1;

    std::mutex _mutex;
    std::vector<Voice> _published;       // guarded by _mutex
    std::uint64_t _publishedVersion = 0;  // guarded by _mutex

    // Mixing thread only.
    std::vector<PlayingVoice> _playing;
    std::uint64_t _mixedVersion = 0;
};

}  // namespace engine
