#pragma once

namespace semilla {

// Makes the component types of the media sections (name writing, story recording) known
// to scene data by name. Safe to call more than once.
void RegisterMediaComponents();

}  // namespace semilla
