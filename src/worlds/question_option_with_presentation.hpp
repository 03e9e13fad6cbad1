#pragma once

#include <memory>

#include "engine/core/math.hpp"
#include "worlds/question_option.hpp"

namespace engine {
class AudioClip;
class SpriteRenderer;
}  // namespace engine

namespace semilla {

// An option that says its own word: it is tinted `_selectedColor` and narrates its clip
// when selected, and presents itself (tinted while its clip plays, then untinted) when its
// question asks. It starts closed to touch; its question opens it.
class QuestionOptionWithPresentation : public QuestionOption {
public:
    static void Describe(engine::TypeBuilder<QuestionOptionWithPresentation>& type);

    void Awake() override;
    void UnselectOption() override;
    float PresentMyself() override;

    // The length of the option's own clip in seconds; 0 without one.
    float AudioClipLenght() const;
    const std::shared_ptr<engine::AudioClip>& Clip() const { return _audioClip; }

protected:
    void SelectOption() override;

private:
    engine::Routine PresentRoutine();
    void PlayOwnClip() const;
    void Tint(engine::Color color);

    engine::Color _selectedColor{1.0f, 251.0f / 255.0f, 148.0f / 255.0f, 1.0f};
    std::shared_ptr<engine::AudioClip> _audioClip;
    engine::Ref<engine::SpriteRenderer> _sRenderer;
    const engine::Color _unselectedColor = engine::Color::White();
};

}  // namespace semilla
