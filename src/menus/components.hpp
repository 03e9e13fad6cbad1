#pragma once

namespace semilla {

// Makes the component types of the menu screens known to scene data by name. Safe to call more
// than once.
void RegisterMenuComponents();

}  // namespace semilla
