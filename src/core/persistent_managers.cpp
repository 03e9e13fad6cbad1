/*
 * Keeps one instance across scene loads: the first to awake claims the shared reference, a later
 * duplicate destroys its own object, and a duplicate's OnDestroy leaves the reference alone.
 */
#include "core/persistent_managers.hpp"

#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace semilla {

ENGINE_REGISTER_COMPONENT(PersistentManagers);

void PersistentManagers::Awake() {
    if (instance && instance.Get() != this) {
        engine::Destroy(GetGameObject());
        return;
    }
    instance = engine::Ref<PersistentManagers>(this);
    engine::Engine::Instance().Scenes().DontDestroyOnLoad(GetGameObject());
}

void PersistentManagers::OnDestroy() {
    if (instance.Get() == this) instance.Reset();
}

}  // namespace semilla
