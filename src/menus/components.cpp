/*
 * Ties each menu component class to the name under which scene data asks for it.
 */
#include "menus/components.hpp"

#include "engine/core/registry.hpp"
#include "menus/log_in_controller.hpp"
#include "menus/main_menu_controller.hpp"
#include "menus/select_evaluation_type_controller.hpp"
#include "menus/uppercase_input_field.hpp"
#include "menus/version_announcer.hpp"

namespace semilla {

// The strings are what scene data refers to, so a renamed class needs its old string here unless
// the data changes too.
void RegisterMenuComponents() {
    engine::RegisterComponentType<LogInController>("LogInController");
    engine::RegisterComponentType<MainMenuController>("MainMenuController");
    engine::RegisterComponentType<SelectEvaluationTypeController>("SelectEvaluationTypeController");
    engine::RegisterComponentType<UppercaseInputField>("UppercaseInputField");
    engine::RegisterComponentType<VersionAnnouncer>("VersionAnnouncer");
}

}  // namespace semilla
