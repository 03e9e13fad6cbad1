#pragma once

namespace engine {

// Makes the component types of rendering known to scene data by name. Safe to call more
// than once.
void RegisterRenderComponents();

}  // namespace engine
