#pragma once

#include <memory>

#include "engine/core/event.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace engine {

class VideoClip;
class TheoraDecoder;
struct VideoFrame;

// Plays a video clip on the engine's unscaled clock (like audio, so a video and its
// narration stay together whatever the time scale). Reaching the end of the clip raises
// LoopPointReached once; a looping player then starts over (and raises it again at the
// next end), another one stops. Stops when disabled; plays on enable when
// `_playOnAwake` is set. Frames are decoded only when a backend asks for them.
class VideoPlayer : public Behaviour {
public:
    static void Describe(TypeBuilder<VideoPlayer>& type);
    VideoPlayer();
    ~VideoPlayer() override;

    // Plays the clip from its start; a player that is disabled or has no clip logs a
    // warning and plays nothing.
    void Play();
    void Stop();
    bool IsPlaying() const { return _playing; }
    // Seconds into the clip; 0 when stopped, the clip's duration once it has ended.
    double Time() const;

    void SetClip(std::shared_ptr<VideoClip> clip);
    const std::shared_ptr<VideoClip>& Clip() const { return _clip; }
    bool IsLooping() const { return _isLooping; }

    // Raised with this player when playback reaches the end of the clip.
    Event<VideoPlayer&> LoopPointReached;

    // The picture for Time(), decoded on demand (for a backend that shows the video);
    // null when not playing or when the clip cannot be decoded.
    const VideoFrame* CurrentFrameRgba();

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    std::shared_ptr<VideoClip> _clip;
    bool _playOnAwake = true;
    bool _isLooping = false;

    bool _playing = false;
    bool _ended = false;
    double _startedAt = 0;  // unscaled engine time of the current pass
    std::unique_ptr<TheoraDecoder> _decoder;
    bool _decoderFailed = false;
};

}  // namespace engine
