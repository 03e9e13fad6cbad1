/*
 * Fires its bound calls after a button has been held long enough, filling an image as progress.
 * The pointer events open and close the hold, Update counts the time in between, and disabling the
 * component drops a hold in progress.
 */
#include "scenes/skip_section_button.hpp"

#include <algorithm>

#include "engine/core/input.hpp"
#include "engine/core/time.hpp"
#include "engine/ui/image.hpp"
#include "scenes/interaction_sound_manager.hpp"

namespace semilla {

void SkipSectionButton::Describe(engine::TypeBuilder<SkipSectionButton>& type) {
    type.Field("_eventToTrigger", &SkipSectionButton::_eventToTrigger)
        .Field("_secondsToCallEvent", &SkipSectionButton::_secondsToCallEvent)
        .Field("_uiFeedbackImage", &SkipSectionButton::_uiFeedbackImage);
}

void SkipSectionButton::OnPointerDown(const engine::PointerEvent&) {
    _isClicked = true;
    _timer = 0.0f;
}

void SkipSectionButton::OnPointerUp(const engine::PointerEvent&) {
    _isClicked = false;
    SetFill(0.0f);
}

// Only a finger on the screen advances the hold.
void SkipSectionButton::Update() {
    if (!_isClicked || engine::Input::TouchCount() == 0) return;
    _timer += engine::Time::DeltaTime();
    UpdateUIFeedback();
    if (_timer <= _secondsToCallEvent) return;
    // Closed before the calls run, so one press fires them once; holding on does nothing more
    // until a new press.
    _isClicked = false;
    if (InteractionSoundManager* sounds = InteractionSoundManager::Instance()) sounds->PlayCowBellSound();
    for (const auto& call : _eventToTrigger) call.Invoke();
}

void SkipSectionButton::OnDisable() {
    _isClicked = false;
    _timer = 0.0f;
    SetFill(0.0f);
}

void SkipSectionButton::UpdateUIFeedback() {
    // After 0.5 of 2 seconds the fill is 0.25. The cap at 1 covers the last frame, where the timer
    // overshoots, and a duration of 0 or less shows full instead of being divided by.
    SetFill(_secondsToCallEvent > 0 ? std::min(_timer / _secondsToCallEvent, 1.0f) : 1.0f);
}

void SkipSectionButton::SetFill(float amount) {
    if (_uiFeedbackImage) _uiFeedbackImage->SetFillAmount(amount);
}

}  // namespace semilla
