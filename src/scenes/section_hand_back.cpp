/*
 * Calls a chosen GameManager step through a member pointer and remembers having done so, which
 * makes repeated presses harmless to the flow.
 */
#include "scenes/section_hand_back.hpp"

#include <utility>

#include "engine/core/log.hpp"
#include "flow/game_manager.hpp"

namespace semilla {

SectionHandBack::SectionHandBack(std::string scene)
    : SectionHandBack(std::move(scene), &GameManager::CurrentSectionHasEnded) {}

SectionHandBack::SectionHandBack(std::string scene, FlowStep step) : _scene(std::move(scene)), _step(step) {}

bool SectionHandBack::HandBack() {
    if (_handedBack) {
        engine::Log::Info(_scene + " has already handed back to the flow");
        return false;
    }
    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Warning(_scene + " is over but there is no GameManager to hand back to");
        return false;
    }
    // Set before the step runs, so a call back into HandBack from within the step is refused.
    _handedBack = true;
    (manager->*_step)();
    return true;
}

}  // namespace semilla
