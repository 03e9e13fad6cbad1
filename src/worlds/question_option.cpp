/*
 * Turns a touch into a selection. Update reads the first touch, checks that it began on this
 * option's collider and, if the option is open and unselected, selects it and informs the
 * question. Derived kinds change what selecting, unselecting and presenting do, while the touch
 * handling stays here.
 */
#include "worlds/question_option.hpp"

#include <optional>

#include "engine/core/input.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "scenes/first_touch.hpp"
#include "scenes/interaction_sound_manager.hpp"

namespace semilla {

// The shared field is registered through a template, so each kind can add it to its own
// TypeBuilder.
void QuestionOption::Describe(engine::TypeBuilder<QuestionOption>& type) { DescribeOption(type); }

void QuestionOption::SelectOption() { _imSelected = true; }

void QuestionOption::UnselectOption() { _imSelected = false; }

float QuestionOption::PresentMyself() { return 0.0f; }

void QuestionOption::Start() {
    _collider = engine::Ref<engine::Collider2D>(GetGameObject().GetComponent<engine::Collider2D>());
    if (!_collider)
        engine::Log::Error("Option " + std::to_string(_optionNumber) + " at \"" + GetGameObject().Path() +
                           "\" has no collider; it can never be touched");
}

void QuestionOption::Update() {
    const std::optional<FirstTouch> touch = FirstTouch::Read(GetGameObject());
    if (!touch || !TouchBeganOnMe(*touch)) return;
    // A selected option ignores further touches until it is unselected, so one option cannot enter
    // a multiple answer twice.
    if (_canBeInteracted && !_imSelected) {
        // Selected before the event is raised, so the question's handler finds the option in its
        // new state.
        SelectOption();
        IWasClicked.Raise(*this);
        if (InteractionSoundManager* sounds = InteractionSoundManager::Instance()) sounds->PlayInteractionSound();
    }
}

bool QuestionOption::TouchBeganOnMe(const FirstTouch& touch) const {
    // A touch on a control over the option (replay, skip) is the control's alone.
    return touch.Began() && !engine::Input::IsPointerOverUI(touch.fingerId) && touch.Hits(_collider.Get());
}

}  // namespace semilla
