#pragma once

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace semilla {

// A decoration (a crab) that walks once, linearly, from where it was placed to
// `targetPosition` (in its parent's coordinates) in `duration` seconds and stays there.
class CrabMovement : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<CrabMovement>& type);

    void Start() override;
    void Update() override;

private:
    engine::Vec2 targetPosition{};
    float duration = 10.0f;
    engine::Vec2 startPosition{};
    float elapsedTime = 0.0f;
    bool isMoving = false;
};

}  // namespace semilla
