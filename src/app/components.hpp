#pragma once

namespace semilla {

// Makes every component type of the app known to scene data: the engine's and each
// module's. Safe to call more than once.
void RegisterAppComponents();

}  // namespace semilla
