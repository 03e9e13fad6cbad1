/*
 * Registers the box collider under the type name that scene data uses.
 */
#include "engine/physics/components.hpp"

#include "engine/core/registry.hpp"
#include "engine/physics/physics.hpp"

namespace engine {

void RegisterPhysicsComponents() {
    RegisterComponentType<BoxCollider2D>("BoxCollider2D");
}

}  // namespace engine
