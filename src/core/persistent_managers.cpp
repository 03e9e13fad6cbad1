#include "core/persistent_managers.hpp"

#include "engine/engine.hpp"
#include "engine/registry.hpp"

namespace semilla {

ENGINE_REGISTER_COMPONENT(PersistentManagers);

void PersistentManagers::Awake() {
    if (instance && instance != this) {
        engine::Destroy(GetGameObject());
        return;
    }
    instance = this;
    engine::Engine::Instance().Scenes().DontDestroyOnLoad(GetGameObject());
}

void PersistentManagers::OnDestroy() {
    if (instance == this) instance = nullptr;
}

}  // namespace semilla
