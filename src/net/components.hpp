#pragma once

namespace semilla {

// Makes the component types of the server client known to scene data by name. Safe to call more
// than once.
void RegisterNetComponents();

}  // namespace semilla
