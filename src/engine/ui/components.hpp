#pragma once

namespace engine {

// Makes the component types of the UI widgets known to scene data by name. Safe to call more
// than once.
void RegisterUiComponents();

}  // namespace engine
