#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/core/routine.hpp"

namespace semilla {

// Shows a continue button, placed hidden in the scene, a while after the scene starts.
// ResetButton (bound to controls in the scenes) hides it and starts the wait again; a
// wait already running goes on, so the button shows when the earliest wait ends.
class ContinueButtonActivator : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<ContinueButtonActivator>& type);

    void Start() override;

    engine::Routine ActivateButtonRoutine();
    void ResetButton();

private:
    engine::Ref<engine::GameObject> _button;
    float _secondsToActivate = 2.0f;
};

}  // namespace semilla
