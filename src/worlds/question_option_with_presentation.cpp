/*
 * Gives an option a voice and a highlight. Touching it plays its clip and leaves it tinted until
 * it is unselected, while a presentation plays the same clip and tints it only for the clip's
 * length. A missing renderer or clip drops just that effect.
 */
#include "worlds/question_option_with_presentation.hpp"

#include "engine/audio/audio_clip.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/sprite_renderer.hpp"
#include "scenes/interaction_sound_manager.hpp"

namespace semilla {

void QuestionOptionWithPresentation::Describe(engine::TypeBuilder<QuestionOptionWithPresentation>& type) {
    DescribeOption(type);
    type.Field("_selectedColor", &QuestionOptionWithPresentation::_selectedColor)
        .Field("_audioClip", &QuestionOptionWithPresentation::_audioClip);
}

void QuestionOptionWithPresentation::Awake() {
    _sRenderer = engine::Ref<engine::SpriteRenderer>(GetGameObject().GetComponent<engine::SpriteRenderer>());
    if (!_sRenderer)
        engine::Log::Warning("Presenting option " + std::to_string(OptionNumber()) + " at \"" + GetGameObject().Path() +
                             "\" has no SpriteRenderer on its object; it cannot light up");
    // Keeps touches out until the question opens its options.
    SetOptionAsNotInteractable();
}

float QuestionOptionWithPresentation::AudioClipLenght() const { return _audioClip ? _audioClip->Length() : 0.0f; }

void QuestionOptionWithPresentation::SelectOption() {
    QuestionOption::SelectOption();
    PlayOwnClip();
    Tint(_selectedColor);
}

void QuestionOptionWithPresentation::UnselectOption() {
    QuestionOption::UnselectOption();
    Tint(_unselectedColor);
}

// Returns at once while the routine runs on; the question uses the returned length to time the
// next option.
float QuestionOptionWithPresentation::PresentMyself() {
    StartRoutine(PresentRoutine());
    return AudioClipLenght();
}

engine::Routine QuestionOptionWithPresentation::PresentRoutine() {
    Tint(_selectedColor);
    PlayOwnClip();
    // Waits exactly as long as PresentMyself reported, so the tint is due to end before the
    // question's extra buffer has passed and the next option lights up.
    co_await engine::WaitForSeconds{AudioClipLenght()};
    Tint(_unselectedColor);
}

// Played through the shared sound manager, so the option needs no audio source; without a manager
// it stays silent.
void QuestionOptionWithPresentation::PlayOwnClip() const {
    InteractionSoundManager* sounds = InteractionSoundManager::Instance();
    if (sounds && _audioClip) sounds->PlayAudioClip(_audioClip);
}

void QuestionOptionWithPresentation::Tint(engine::Color color) {
    if (_sRenderer) _sRenderer->SetColor(color);
}

}  // namespace semilla
