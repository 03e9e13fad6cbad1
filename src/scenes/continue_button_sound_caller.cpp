/*
 * Forwards a button press to the shared sound manager, looked up anew at each press; while no
 * manager is registered the press is silent and nothing is logged.
 */
#include "scenes/continue_button_sound_caller.hpp"

#include "engine/core/registry.hpp"
#include "scenes/interaction_sound_manager.hpp"

namespace semilla {

void ContinueButtonSoundCaller::Describe(engine::TypeBuilder<ContinueButtonSoundCaller>& type) {
    type.Operation("PlayContinueButtonSound", &ContinueButtonSoundCaller::PlayContinueButtonSound);
}

void ContinueButtonSoundCaller::PlayContinueButtonSound() {
    if (InteractionSoundManager* sounds = InteractionSoundManager::Instance()) sounds->PlayCowBellSound();
}

}  // namespace semilla
