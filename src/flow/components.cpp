/*
 * Ties name strings to C++ types; scene data must use exactly these strings to find them.
 */
#include "flow/components.hpp"

#include "engine/core/registry.hpp"
#include "flow/game_manager.hpp"
#include "flow/persistent_managers.hpp"

namespace semilla {

void RegisterFlowComponents() {
    engine::RegisterComponentType<GameManager>("GameManager");
    engine::RegisterComponentType<PersistentManagers>("PersistentManagers");
}

}  // namespace semilla
