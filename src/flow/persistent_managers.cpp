/*
 * The first component to wake claims the shared instance and keeps its object across loads, and
 * OnDestroy gives the claim up.
 */
#include "flow/persistent_managers.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"

namespace semilla {

void PersistentManagers::Awake() {
    if (instance && instance.Get() != this) {
        engine::Destroy(GetGameObject());
        return;
    }
    instance = engine::Ref<PersistentManagers>(this);
    engine::Engine::Instance().Scenes().DontDestroyOnLoad(GetGameObject());
}

void PersistentManagers::OnDestroy() {
    // A rejected copy also ends up here and must leave the survivor's claim alone.
    if (instance.Get() == this) instance.Reset();
}

}  // namespace semilla
