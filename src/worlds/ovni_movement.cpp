/*
 * Shifts its object along x in its parent's coordinates each frame: speed 2 over 0.5 seconds moves
 * it 1 unit left.
 */
#include "worlds/ovni_movement.hpp"

#include "engine/core/registry.hpp"
#include "engine/core/time.hpp"

namespace semilla {

void OvniMovement::Describe(engine::TypeBuilder<OvniMovement>& type) { type.Field("_speed", &OvniMovement::_speed); }

void OvniMovement::Update() {
    engine::GameObject& object = GetGameObject();
    object.SetLocalPosition(object.LocalPosition() - engine::Vec2{_speed * engine::Time::DeltaTime(), 0.0f});
}

}  // namespace semilla
