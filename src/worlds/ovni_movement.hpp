#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace semilla {

// A decoration (a flying saucer) that drifts left at `_speed` world units per second,
// never stopping or wrapping.
class OvniMovement : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<OvniMovement>& type);

    void Update() override;

private:
    float _speed = 0.0f;
};

}  // namespace semilla
