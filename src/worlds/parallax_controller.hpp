#pragma once

#include <vector>

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"

namespace semilla {

class ParallaxLayer;

// Scrolls the layers of a world's background every frame while it is told to move; it
// moves from the start. The question spawner stops it while a question waits.
class ParallaxController : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<ParallaxController>& type);

    void Start() override;
    void Update() override;

    void ShouldBackgroundMove(bool shouldMove) { _shouldMove = shouldMove; }
    bool IsMoving() const { return _shouldMove; }

private:
    std::vector<engine::Ref<ParallaxLayer>> layers;
    bool _shouldMove = true;
};

}  // namespace semilla
