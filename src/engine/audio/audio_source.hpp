#pragma once

#include <memory>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {

class AudioClip;

// Plays its clip, and one-shots over it, through the process-wide AudioMixer.
//
// Playback time runs on the engine's unscaled clock (Time::RealtimeElapsed): sound
// comes out of the device in real time, so the time scale speeds up the game but not
// the sound. A clip that does not loop has stopped once its length has gone by. The
// source stops everything it plays when it is disabled or destroyed, and plays its clip
// on enable when `_playOnAwake` is set. With `_stream` set, its clip (not its one-shots)
// plays straight from the clip's file, decoded a little ahead every frame, instead of being
// decoded whole when it starts: for music, which is long and played once in a while.
class AudioSource : public Behaviour {
public:
    static void Describe(TypeBuilder<AudioSource>& type);
    ~AudioSource() override;

    // Plays the clip from its start (again, if it was playing). A source that is disabled
    // or has no clip logs a warning and plays nothing.
    void Play();
    // Plays `clip` once over whatever the source plays, scaled by `volumeScale` and the
    // source's volume; the source's own clip is not replaced.
    void PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale = 1.0f);
    // Stops the clip and every one-shot.
    void Stop();
    // The source's clip is playing (one-shots do not count).
    bool IsPlaying() const;
    // Seconds into the clip; 0 when it is not playing.
    float Time() const;

    // A new clip stops the one that was playing; one-shots go on.
    void SetClip(std::shared_ptr<AudioClip> clip);
    const std::shared_ptr<AudioClip>& Clip() const { return _clip; }
    float Volume() const;  // the `_volume` field, clamped to 0..1
    bool Loop() const { return _loop; }

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    struct Voice {
        AudioMixer::VoiceId id = 0;
        std::shared_ptr<AudioClip> clip;
        double startedAt = 0;  // unscaled engine time
    };

    bool CanPlay(const std::shared_ptr<AudioClip>& clip) const;
    bool HasEnded(const Voice& voice, bool loop) const;
    void StopMain();
    void ForgetEndedVoices();

    std::shared_ptr<AudioClip> _clip;
    bool _loop = false;
    bool _playOnAwake = true;
    float _volume = 1.0f;
    bool _stream = false;

    Voice _main;  // id 0 when the clip is not playing
    std::vector<Voice> _oneShots;
};

}  // namespace engine
