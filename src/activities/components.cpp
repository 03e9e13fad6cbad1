/*
 * Registers the activities' component types with the engine, each under the name by which scene
 * data asks for it.
 */
#include "activities/components.hpp"

#include "activities/arithmetic_answer.hpp"
#include "activities/arithmetic_controller.hpp"
#include "activities/drum_touch_detector.hpp"
#include "activities/patterns_draggable_component.hpp"
#include "activities/patterns_draggables_container.hpp"
#include "activities/patterns_set_up_controller.hpp"
#include "activities/seriation_controller.hpp"
#include "activities/seriation_draggable_component.hpp"
#include "activities/seriation_draggables_container.hpp"
#include "activities/snare_drum_controller.hpp"
#include "engine/core/registry.hpp"

namespace semilla {

// Has to run before a scene that uses one of these types is loaded. A further activity component
// needs its include above and its own line here.
void RegisterActivityComponents() {
    // The string is what scene files hold as the component's type. Renaming the class leaves them
    // working as long as the string stays; changing the string breaks every scene that uses the
    // old one.
    engine::RegisterComponentType<ArithmeticAnswer>("ArithmeticAnswer");
    engine::RegisterComponentType<ArithmeticController>("ArithmeticController");
    engine::RegisterComponentType<DrumTouchDetector>("DrumTouchDetector");
    engine::RegisterComponentType<PatternsDraggableComponent>("PatternsDraggableComponent");
    engine::RegisterComponentType<PatternsDraggablesContainer>("PatternsDraggablesContainer");
    engine::RegisterComponentType<PatternsSetUpController>("PatternsSetUpController");
    engine::RegisterComponentType<SeriationController>("SeriationController");
    engine::RegisterComponentType<SeriationDraggableComponent>("SeriationDraggableComponent");
    engine::RegisterComponentType<SeriationDraggablesContainer>("SeriationDraggablesContainer");
    engine::RegisterComponentType<SnareDrumController>("SnareDrumController");
}

}  // namespace semilla
