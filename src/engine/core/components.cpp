/*
 * Registers the camera under the name that scene data uses.
 */
#include "engine/core/components.hpp"

#include "engine/core/camera.hpp"
#include "engine/core/registry.hpp"

namespace engine {

void RegisterCoreComponents() {
    RegisterComponentType<Camera>("Camera");
}

}  // namespace engine
