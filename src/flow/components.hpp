#pragma once

namespace semilla {

// Makes the component types of the flow controller and its root known to scene data by name. Safe to call more
// than once.
void RegisterFlowComponents();

}  // namespace semilla
