#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"
#include "model/sections.hpp"
#include "flow/game_manager.hpp"
#include "scenes/section_hand_back.hpp"
#include "scenes/video_assets.hpp"

namespace engine {
class AudioClip;
class AudioSource;
class Button;
class Camera;
class VideoPlayer;
}  // namespace engine

namespace semilla {

// The one behaviour of the video scene. By the current section it picks the video, the
// camera's background colour, the music and the narration, offers the skip button after
// half a second where skipping is allowed, and when the video ends (or is skipped) hands
// back to the flow through GameManager::VideoHasEnded. With no clip to play there would be
// no end to wait for, so it then hands back at once.
class VideoPlayerController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<VideoPlayerController>& type);
    ~VideoPlayerController() override;

    void Awake() override;
    void Start() override;

    // Stops the music and hands back to the flow; the end of the video calls it, and the
    // skip button is bound to it. Hands back once.
    void GetOutOfVideoScene();

    // The content check: every entry of `_videoAssets` needs its video.
    void CheckContent(std::vector<std::string>& problems) const;

private:
    using Narration = std::shared_ptr<engine::AudioClip> VideoPlayerController::*;

    // One row of the choice by section: the entry of `_videoAssets`, whether skipping is
    // offered and the narration (null member: none).
    struct VideoChoice {
        std::size_t entry;
        bool skippable;
        Narration narration;
    };
    static std::optional<VideoChoice> ChoiceFor(Sections section);

    void SetVideoAndBackground(const std::optional<VideoChoice>& choice);
    // Needs the video player with its clip.
    void PlayVideo(const std::optional<VideoChoice>& choice);
    void EnableSkipButton();
    engine::Routine EnableSkipButtonRoutine();
    void HandleEndOfVideo(engine::VideoPlayer& videoPlayer);
    void DetachEndOfVideo();

    engine::Ref<engine::Button> _skipButton;
    std::vector<VideoAssets> _videoAssets;
    engine::Ref<engine::Camera> _cam;
    std::shared_ptr<engine::AudioClip> _startVideoNarrator1;
    std::shared_ptr<engine::AudioClip> _startVideoNarrator2;
    std::shared_ptr<engine::AudioClip> _endVideoNarrator;
    engine::Ref<engine::AudioSource> _musicAudioSource;
    engine::Ref<engine::AudioSource> _narratorAudioSource;
    engine::Ref<engine::VideoPlayer> _videoPlayer;

    std::optional<int> _endOfVideoToken;
    SectionHandBack _handBack{"The video scene", &GameManager::VideoHasEnded};
};

}  // namespace semilla
