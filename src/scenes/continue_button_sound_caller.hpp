#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace semilla {

// Gives a button its confirmation sound: scene data binds the button to
// PlayContinueButtonSound, which rings the bell of the InteractionSoundManager.
class ContinueButtonSoundCaller : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<ContinueButtonSoundCaller>& type);

    void PlayContinueButtonSound();
};

}  // namespace semilla
