#pragma once

namespace semilla {

// Makes the component types of the question worlds (spawner, questions, options, scenery
// and decorations) known to scene data by name. Safe to call more than once.
void RegisterWorldComponents();

}  // namespace semilla
