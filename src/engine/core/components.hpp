#pragma once

namespace engine {

// Makes the component types of the engine core known to scene data by name. Safe to call more
// than once.
void RegisterCoreComponents();

}  // namespace engine
