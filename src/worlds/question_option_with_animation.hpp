#pragma once

#include "worlds/question_option.hpp"

namespace semilla {

class AnimationHandler;

// An option that plays its animation state "Move" while selected and "Idle" otherwise,
// through the AnimationHandler of its own object.
class QuestionOptionWithAnimation : public QuestionOption {
public:
    static void Describe(engine::TypeBuilder<QuestionOptionWithAnimation>& type);

    void Awake() override;
    void UnselectOption() override;

protected:
    void SelectOption() override;

private:
    engine::Ref<AnimationHandler> _animHandler;
};

}  // namespace semilla
