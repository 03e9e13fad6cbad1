/*
 * Starts and stops voices in the AudioMixer and works out from the clock, without asking the
 * mixer, when each has ended. Play keeps one main voice and PlayOneShot adds to a list, each
 * remembered by its mixer id, clip and start time. Update drops the ended voices and then feeds
 * the main one, so a streamed clip needs it to run every frame. Stop, reached also from OnDisable
 * and the destructor, hands every id back to the mixer.
 */
#include "engine/audio/audio_source.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace engine {

void AudioSource::Describe(TypeBuilder<AudioSource>& type) {
    type.Field("_clip", &AudioSource::_clip)
        .Field("_loop", &AudioSource::_loop)
        .Field("_playOnAwake", &AudioSource::_playOnAwake)
        .Field("_volume", &AudioSource::_volume)
        .Field("_stream", &AudioSource::_stream)
        .Operation("Play", &AudioSource::Play)
        .Operation("Stop", &AudioSource::Stop);
}

AudioSource::~AudioSource() { Stop(); }

float AudioSource::Volume() const { return std::clamp(_volume, 0.0f, 1.0f); }

// An id of 0 is tested first because such a voice has no clip to ask for a length. A 2 second clip
// has ended once the time since its start plus k_ClockSlack reaches 2; a looping voice lasts until
// it is stopped.
bool AudioSource::HasEnded(const Voice& voice, bool loop) const {
    if (voice.id == 0) return true;
    return !loop && PlaybackNow() - voice.startedAt + k_ClockSlack >= voice.clip->Length();
}

bool AudioSource::CanPlay(const std::shared_ptr<AudioClip>& clip) const {
    if (!IsActiveAndEnabled()) {
        Log::Warning("AudioSource on \"" + GetGameObject().Path() + "\" cannot play while it is disabled");
        return false;
    }
    if (!clip) {
        Log::Warning("AudioSource on \"" + GetGameObject().Path() + "\" has no clip to play");
        return false;
    }
    return true;
}

void AudioSource::Play() {
    if (!CanPlay(_clip)) return;
    // The old id must go back to the mixer before _main is overwritten, as nothing else remembers
    // it.
    StopMain();
    _main = {AudioMixer::Get().Start(_clip, Volume(), _loop, _stream), _clip, PlaybackNow()};
}

void AudioSource::PlayOneShot(std::shared_ptr<AudioClip> clip, float volumeScale) {
    if (!CanPlay(clip)) return;
    ForgetEndedVoices();
    AudioMixer::VoiceId id = AudioMixer::Get().Start(clip, Volume() * std::max(volumeScale, 0.0f), false);
    _oneShots.push_back({id, std::move(clip), PlaybackNow()});
}

void AudioSource::Stop() {
    StopMain();
    for (const auto& shot : _oneShots) AudioMixer::Get().Stop(shot.id);
    _oneShots.clear();
}

void AudioSource::StopMain() {
    if (_main.id != 0) AudioMixer::Get().Stop(_main.id);
    _main = {};
}

bool AudioSource::IsPlaying() const { return !HasEnded(_main, _loop); }

float AudioSource::Time() const {
    if (!IsPlaying()) return 0.0f;
    double played = PlaybackNow() - _main.startedAt;
    // A 3 second loop started 7.5 seconds ago is 1.5 seconds into its clip.
    if (_loop) played = std::fmod(played, static_cast<double>(_main.clip->Length()));
    return static_cast<float>(played);
}

void AudioSource::SetClip(std::shared_ptr<AudioClip> clip) {
    // Setting the clip already in place leaves it playing.
    if (clip != _clip) StopMain();
    _clip = std::move(clip);
}

void AudioSource::OnEnable() {
    if (_playOnAwake && _clip) Play();
}

void AudioSource::OnDisable() { Stop(); }

void AudioSource::Update() {
    ForgetEndedVoices();
    if (_main.id != 0) AudioMixer::Get().Feed(_main.id);
}

void AudioSource::ForgetEndedVoices() {
    if (_main.id != 0 && HasEnded(_main, _loop)) StopMain();
    std::erase_if(_oneShots, [this](const Voice& shot) {
        if (!HasEnded(shot, false)) return false;
        AudioMixer::Get().Stop(shot.id);
        return true;
    });
}

}  // namespace engine
