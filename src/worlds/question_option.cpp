#include "worlds/question_option.hpp"

#include "engine/core/camera.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"
#include "scenes/interaction_sound_manager.hpp"

namespace semilla {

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
    if (engine::Input::TouchCount() == 0) return;
    const engine::Touch& touch = engine::Input::GetTouch(0);
    if (TouchBeganOnMe(touch)) {
        _touchID = touch.fingerId;
        if (_canBeInteracted && !_imSelected) {
            SelectOption();
            IWasClicked.Raise(*this);
            if (InteractionSoundManager* sounds = InteractionSoundManager::Instance()) sounds->PlayInteractionSound();
        }
    }
    if ((touch.phase == engine::TouchPhase::Ended || touch.phase == engine::TouchPhase::Canceled) &&
        touch.fingerId == _touchID)
        _touchID = -1;
}

bool QuestionOption::TouchBeganOnMe(const engine::Touch& touch) const {
    if (touch.phase != engine::TouchPhase::Began || !_collider) return false;
    // A touch on a control over the option (replay, skip) is the control's alone.
    if (engine::Input::IsPointerOverUI(touch.fingerId)) return false;
    const engine::Camera* camera = engine::Camera::Main();
    if (!camera) {
        engine::Log::Warning("Option " + std::to_string(_optionNumber) + " finds no main camera to place a touch");
        return false;
    }
    return engine::Physics2D::OverlapPoint(camera->ScreenToWorld(touch.position)) == _collider.Get();
}

}  // namespace semilla
