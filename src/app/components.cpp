#include "app/components.hpp"

#include "engine/components.hpp"
#include "flow/components.hpp"
#include "menus/components.hpp"
#include "net/components.hpp"
#include "scenes/components.hpp"
#include "storage/components.hpp"

namespace semilla {

void RegisterAppComponents() {
    engine::RegisterEngineComponents();
    RegisterStorageComponents();
    RegisterNetComponents();
    RegisterFlowComponents();
    RegisterSceneComponents();
    RegisterMenuComponents();
}

}  // namespace semilla
