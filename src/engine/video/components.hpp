#pragma once

namespace engine {

// Makes the component types of video known to scene data by name. Safe to call more
// than once.
void RegisterVideoComponents();

}  // namespace engine
