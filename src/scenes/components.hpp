#pragma once

namespace semilla {

// Makes the component types of the video scene and the shared scene behaviours known to scene data by name. Safe to call more
// than once.
void RegisterSceneComponents();

}  // namespace semilla
