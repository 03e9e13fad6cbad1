#pragma once

namespace semilla {

// Makes the component types of the four activities (seriation, patterns, syllable drum,
// arithmetic) known to scene data by name. Safe to call more than once.
void RegisterActivityComponents();

}  // namespace semilla
