/*
 * Registers the server client's component type under its name for scene data.
 */
#include "net/components.hpp"

#include "engine/core/registry.hpp"
#include "net/web_request_manager.hpp"

namespace semilla {

void RegisterNetComponents() {
    engine::RegisterComponentType<WebRequestManager>("WebRequestManager");
}

}  // namespace semilla
