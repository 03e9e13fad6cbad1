/*
 * Adds animation to the base option's selection: the overrides first let the base change its
 * state, then switch the object's AnimationHandler to match. Without a handler the option can
 * still be selected, only without animation.
 */
#include "worlds/question_option_with_animation.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "worlds/animation_handler.hpp"

namespace semilla {

void QuestionOptionWithAnimation::Describe(engine::TypeBuilder<QuestionOptionWithAnimation>& type) {
    DescribeOption(type);
}

void QuestionOptionWithAnimation::Awake() {
    _animHandler = engine::Ref<AnimationHandler>(GetGameObject().GetComponent<AnimationHandler>());
    if (!_animHandler)
        engine::Log::Warning("Animated option " + std::to_string(OptionNumber()) + " at \"" + GetGameObject().Path() +
                             "\" has no AnimationHandler on its object; it will not move");
}

void QuestionOptionWithAnimation::SelectOption() {
    // The selected flag is private to the base; without this call the option would accept touch
    // after touch.
    QuestionOption::SelectOption();
    if (_animHandler) _animHandler->SetAnimToMove();
}

void QuestionOptionWithAnimation::UnselectOption() {
    QuestionOption::UnselectOption();
    if (_animHandler) _animHandler->SetAnimToIdle();
}

}  // namespace semilla
