#pragma once

// Every component type of the engine, for the programs that build scenes from data.
#include "engine/audio/components.hpp"
#include "engine/core/components.hpp"
#include "engine/io/components.hpp"
#include "engine/physics/components.hpp"
#include "engine/render/components.hpp"
#include "engine/ui/components.hpp"
#include "engine/video/components.hpp"

namespace engine {

inline void RegisterEngineComponents() {
    RegisterCoreComponents();
    RegisterIoComponents();
    RegisterAudioComponents();
    RegisterVideoComponents();
    RegisterRenderComponents();
    RegisterPhysicsComponents();
    RegisterUiComponents();
}

}  // namespace engine
