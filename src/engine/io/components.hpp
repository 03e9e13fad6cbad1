#pragma once

namespace engine {

// Makes the component types of the engine's input and output known to scene data by name. Safe to call more
// than once.
void RegisterIoComponents();

}  // namespace engine
