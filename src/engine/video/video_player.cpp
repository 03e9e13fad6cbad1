/*
 * Plays a clip by the clock instead of counting frames: Play stores a start time, and Time and
 * Update measure how far the clock has moved since. CurrentFrameRgba turns that time into a frame
 * index, on a decoder that is opened at the first request and kept until the clip changes.
 */
#include "engine/video/video_player.hpp"

#include <algorithm>
#include <cmath>

#include "engine/audio/audio_clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/video/theora.hpp"
#include "engine/video/video_clip.hpp"

namespace engine {

void VideoPlayer::Describe(TypeBuilder<VideoPlayer>& type) {
    type.Field("_clip", &VideoPlayer::_clip)
        .Field("_playOnAwake", &VideoPlayer::_playOnAwake)
        .Field("_isLooping", &VideoPlayer::_isLooping)
        .Operation("Play", &VideoPlayer::Play)
        .Operation("Stop", &VideoPlayer::Stop);
}

VideoPlayer::VideoPlayer() = default;
VideoPlayer::~VideoPlayer() = default;

void VideoPlayer::Play() {
    if (!IsActiveAndEnabled()) {
        Log::Warning("VideoPlayer on \"" + GetGameObject().Path() + "\" cannot play while it is disabled");
        return;
    }
    if (!_clip) {
        Log::Warning("VideoPlayer on \"" + GetGameObject().Path() + "\" has no clip to play");
        return;
    }
    _playing = true;
    _ended = false;
    _startedAt = PlaybackNow();
}

void VideoPlayer::Stop() {
    _playing = false;
    _ended = false;
}

double VideoPlayer::Time() const {
    if (_ended) return _clip->Duration();
    if (!_playing) return 0.0;
    return std::min(PlaybackNow() - _startedAt, _clip->Duration());
}

void VideoPlayer::SetClip(std::shared_ptr<VideoClip> clip) {
    if (clip == _clip) return;
    Stop();
    _clip = std::move(clip);
    // The decoder is bound to the old clip's path, and a failure to open that file says nothing
    // about the new one.
    _decoder.reset();
    _decoderFailed = false;
}

void VideoPlayer::OnEnable() {
    if (_playOnAwake && _clip) Play();
}

void VideoPlayer::OnDisable() { Stop(); }

void VideoPlayer::Update() {
    if (!_playing) return;
    const double duration = _clip->Duration();
    const double played = PlaybackNow() - _startedAt + k_ClockSlack;
    if (played < duration) return;
    if (_isLooping && duration > 0) {
        // Whole passes are added, so the remainder carries over: with a 4 s clip and 9 s played,
        // the start moves on by 8 s and the new pass is 1 s in. The event is still raised once.
        _startedAt += duration * std::floor(played / duration);
    } else {
        _playing = false;
        _ended = true;
    }
    LoopPointReached.Raise(*this);
}

const VideoFrame* VideoPlayer::CurrentFrameRgba() {
    if (!_playing || _decoderFailed) return nullptr;
    if (!_decoder) {
        _decoder = std::make_unique<TheoraDecoder>();
        if (!_decoder->Open(_clip->Path())) {
            _decoderFailed = true;
            return nullptr;
        }
    }
    auto wanted = static_cast<int>(std::floor(Time() * _clip->FrameRate()));
    // Time() can equal the duration: 100 frames at 25 per second give index 100 at 4 s, held to 99
    // here.
    wanted = std::clamp(wanted, 0, std::max(_clip->FrameCount() - 1, 0));
    _decoder->SeekToFrame(wanted);
    return _decoder->FrameIndex() >= 0 ? &_decoder->Frame() : nullptr;
}

}  // namespace engine
