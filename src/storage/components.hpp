#pragma once

namespace semilla {

// Makes the component types of the database component known to scene data by name. Safe to call more
// than once.
void RegisterStorageComponents();

}  // namespace semilla
