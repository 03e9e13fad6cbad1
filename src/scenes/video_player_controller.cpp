/*
 * Runs the video scene from its start to the hand-back. Start looks up the row for the current
 * section, applies its colour, clip and music, and starts playback; after that the end-of-video
 * event or the skip operation leads to GetOutOfVideoScene. The same optional row travels through
 * setup and playback, and an empty one leaves the player's clip as it was. The subscription token
 * ties the player's event to this object and is given up on hand-back and on destruction.
 */
#include "scenes/video_player_controller.hpp"

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/audio_source.hpp"
#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/ui/button.hpp"
#include "engine/video/video_player.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"

namespace semilla {

namespace {

constexpr float k_SkipButtonDelaySeconds = 0.5f;

}  // namespace

// GetOutOfVideoScene is registered as an operation so that the skip button's binding can reach it
// by name.
void VideoPlayerController::Describe(engine::TypeBuilder<VideoPlayerController>& type) {
    type.Field("_skipButton", &VideoPlayerController::_skipButton)
        .Field("_videoAssets", &VideoPlayerController::_videoAssets)
        .Field("_cam", &VideoPlayerController::_cam)
        .Field("_startVideoNarrator1", &VideoPlayerController::_startVideoNarrator1)
        .Field("_startVideoNarrator2", &VideoPlayerController::_startVideoNarrator2)
        .Field("_endVideoNarrator", &VideoPlayerController::_endVideoNarrator)
        .Field("_musicAudioSource", &VideoPlayerController::_musicAudioSource)
        .Field("_narratorAudioSource", &VideoPlayerController::_narratorAudioSource)
        .Operation("GetOutOfVideoScene", &VideoPlayerController::GetOutOfVideoScene)
        .CheckContent(&VideoPlayerController::CheckContent);
}

void VideoPlayerController::CheckContent(std::vector<std::string>& problems) const {
    for (std::size_t i = 0; i < _videoAssets.size(); ++i)
        if (!_videoAssets[i].VideoClip)
            problems.push_back("_videoAssets[" + std::to_string(i) + "] has no VideoClip; its video could never end");
}

// The subscribed handler captures `this`, so it has to leave the player's event before this object
// goes.
VideoPlayerController::~VideoPlayerController() { DetachEndOfVideo(); }

std::optional<VideoPlayerController::VideoChoice> VideoPlayerController::ChoiceFor(Sections section) {
    using S = Sections;
    switch (section) {
        // Skippable only when the current evaluation is of type Math; with another type, or with
        // no evaluation set, the viewer has to watch to the end.
        case S::StartVideo: {
            const bool mathOnly = GlobalData::CurrentEvaluation &&
                                  GlobalData::CurrentEvaluation->EvaluationType == EvaluationType::Math;
            return VideoChoice{0, mathOnly, &VideoPlayerController::_startVideoNarrator1};
        }
        // Shares entry 0 with StartVideo but brings its own narration. The rows below pair up the
        // same way: Verbal_Space and Math_Space both show entry 2, and only the Math one can be
        // skipped.
        case S::Math_Market: return VideoChoice{0, true, &VideoPlayerController::_startVideoNarrator2};
        case S::Verbal_UnderSea: return VideoChoice{1, false, nullptr};
        case S::Math_UnderSea: return VideoChoice{1, true, nullptr};
        case S::Verbal_Space: return VideoChoice{2, false, nullptr};
        case S::Math_Space: return VideoChoice{2, true, nullptr};
        case S::EndVerbalVideo: return VideoChoice{3, false, &VideoPlayerController::_endVideoNarrator};
        case S::EndTest: return VideoChoice{3, true, &VideoPlayerController::_endVideoNarrator};
        default: return std::nullopt;
    }
}

void VideoPlayerController::Awake() {
    _videoPlayer = engine::Ref<engine::VideoPlayer>(GetGameObject().GetComponent<engine::VideoPlayer>());
    if (!_videoPlayer)
        engine::Log::Error("VideoPlayerController on \"" + GetGameObject().Path() +
                           "\" has no VideoPlayer on its object; no video will play");
}

void VideoPlayerController::Start() {
    const Sections section = GlobalData::CurrentSection;
    if (section == Sections::None) {
        engine::Log::Info("No Current Section has been Set");
        return;
    }
    const std::optional<VideoChoice> choice = ChoiceFor(section);
    SetVideoAndBackground(choice);
    // Asks the player for its clip instead of trusting the choice, so one test covers a missing
    // player, an entry outside the list and an entry without its video.
    if (!_videoPlayer || !_videoPlayer->Clip()) {
        engine::Log::Error("VideoPlayerController has no video clip to play for " + engine::EnumName(section) +
                           "; handing back at once");
        GetOutOfVideoScene();
        return;
    }
    PlayVideo(choice);
}

void VideoPlayerController::SetVideoAndBackground(const std::optional<VideoChoice>& choice) {
    if (!choice) {
        engine::Log::Warning("You shouldn't be here. Current Section is: " + engine::EnumName(GlobalData::CurrentSection));
        return;
    }
    // Comes before the entry is checked, so an entry outside the list does not keep the skip
    // button from being requested.
    if (choice->skippable) EnableSkipButton();
    // The end videos use entry 3, so the list needs at least four entries for them to pass.
    if (choice->entry >= _videoAssets.size()) {
        engine::Log::Warning("Index was malformed");
        return;
    }
    const VideoAssets& assets = _videoAssets[choice->entry];
    if (_cam)
        _cam->SetBackgroundColor(assets.BackgroundColor);
    else
        engine::Log::Warning("VideoPlayerController has no camera to colour");
    if (_videoPlayer) _videoPlayer->SetClip(assets.VideoClip);
    // An entry without music puts a null clip here, which PlayVideo reads as nothing to play.
    if (_musicAudioSource)
        _musicAudioSource->SetClip(assets.AudioClip);
    else
        engine::Log::Warning("VideoPlayerController has no music source");
}

void VideoPlayerController::PlayVideo(const std::optional<VideoChoice>& choice) {
    // Drops an earlier subscription first; otherwise a second call would overwrite its token and
    // leave a handler that could no longer be removed.
    DetachEndOfVideo();
    // Subscribed before Play, so the handler is in place by the time the video can reach its end.
    _endOfVideoToken =
        _videoPlayer->LoopPointReached.Subscribe([this](engine::VideoPlayer& player) { HandleEndOfVideo(player); });
    _videoPlayer->Play();
    if (choice && choice->narration) {
        if (_narratorAudioSource) {
            // `narration` points to a member, not to a clip, so the static choice can name a clip
            // that is looked up in this instance only here.
            _narratorAudioSource->SetClip(this->*(choice->narration));
            _narratorAudioSource->Play();
        } else {
            engine::Log::Warning("VideoPlayerController has no narrator source");
        }
    }
    if (_musicAudioSource && _musicAudioSource->Clip()) _musicAudioSource->Play();
}

void VideoPlayerController::EnableSkipButton() { StartRoutine(EnableSkipButtonRoutine()); }

engine::Routine VideoPlayerController::EnableSkipButtonRoutine() {
    co_await engine::WaitForSeconds{k_SkipButtonDelaySeconds};
    // Tested after the wait, so what counts is whether the button is there at the moment it is to
    // be shown.
    if (!_skipButton) {
        engine::Log::Warning("VideoPlayerController has no skip button to show");
        co_return;
    }
    _skipButton->GetGameObject().SetActive(true);
}

void VideoPlayerController::HandleEndOfVideo(engine::VideoPlayer&) { GetOutOfVideoScene(); }

void VideoPlayerController::GetOutOfVideoScene() {
    // A scene load that fails keeps this scene; a later skip must not move the flow again.
    if (!_handBack.HasHandedBack()) {
        if (_musicAudioSource) _musicAudioSource->Stop();
        // When the video ends by itself this runs inside the event's own callback, so the handler
        // is removed while the event is being delivered.
        DetachEndOfVideo();
    }
    _handBack.HandBack();
}

// May be called repeatedly: without a token it does nothing, and with the player gone the token is
// simply forgotten.
void VideoPlayerController::DetachEndOfVideo() {
    if (!_endOfVideoToken) return;
    if (_videoPlayer) _videoPlayer->LoopPointReached.Unsubscribe(*_endOfVideoToken);
    _endOfVideoToken.reset();
}

}  // namespace semilla
