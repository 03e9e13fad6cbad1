#pragma once

namespace engine {

// Makes the component types of 2D physics known to scene data by name. Safe to call more
// than once.
void RegisterPhysicsComponents();

}  // namespace engine
