#pragma once

#include "engine/core/object.hpp"

namespace semilla {

// The component of the root object that carries the long-lived managers. The first one
// keeps its object alive across scene loads; any later copy (a scene that holds the root
// loaded again) destroys its own object.
class PersistentManagers : public engine::Behaviour {
public:
    static PersistentManagers* Instance() { return instance.Get(); }

    void Awake() override;
    void OnDestroy() override;

private:
    // Weak, so an instance torn down without OnDestroy (engine shutdown) never dangles.
    static inline engine::Ref<PersistentManagers> instance;
};

}  // namespace semilla
