/*
 * Calls the registration function of the engine and then those of the app's modules, so that one
 * call covers them all. A further module's component types need their function added to this list.
 */
#include "app/components.hpp"

#include "activities/components.hpp"
#include "engine/components.hpp"
#include "flow/components.hpp"
#include "media/components.hpp"
#include "menus/components.hpp"
#include "net/components.hpp"
#include "scenes/components.hpp"
#include "storage/components.hpp"
#include "worlds/components.hpp"

namespace semilla {

void RegisterAppComponents() {
    engine::RegisterEngineComponents();
    RegisterStorageComponents();
    RegisterNetComponents();
    RegisterFlowComponents();
    RegisterSceneComponents();
    RegisterMenuComponents();
    RegisterWorldComponents();
    RegisterActivityComponents();
    RegisterMediaComponents();
}

}  // namespace semilla
