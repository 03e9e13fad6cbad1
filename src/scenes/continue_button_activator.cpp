/*
 * Hides and reveals a button on a timer. Start and ResetButton launch the same routine, which
 * sleeps for the configured seconds and then activates the button.
 */
#include "scenes/continue_button_activator.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace semilla {

void ContinueButtonActivator::Describe(engine::TypeBuilder<ContinueButtonActivator>& type) {
    type.Field("_button", &ContinueButtonActivator::_button)
        .Field("_secondsToActivate", &ContinueButtonActivator::_secondsToActivate)
        .Operation("ResetButton", &ContinueButtonActivator::ResetButton);
}

void ContinueButtonActivator::Start() { StartRoutine(ActivateButtonRoutine()); }

engine::Routine ContinueButtonActivator::ActivateButtonRoutine() {
    co_await engine::WaitForSeconds{_secondsToActivate};
    // Checked after the wait, not before it, since the button may be destroyed in the meantime.
    if (!_button) {
        engine::Log::Warning("ContinueButtonActivator on \"" + GetGameObject().Path() + "\" has no button to show");
        co_return;
    }
    _button->SetActive(true);
}

void ContinueButtonActivator::ResetButton() {
    if (_button) _button->SetActive(false);
    StartRoutine(ActivateButtonRoutine());
}

}  // namespace semilla
