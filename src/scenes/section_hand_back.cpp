#include "scenes/section_hand_back.hpp"

#include "engine/core/log.hpp"
#include "flow/game_manager.hpp"

namespace semilla {

void SectionHandBack::HandBack() {
    if (_handedBack) {
        engine::Log::Info(_activity + " has already handed back to the flow");
        return;
    }
    GameManager* manager = GameManager::Instance();
    if (!manager) {
        engine::Log::Warning(_activity + " is over but there is no GameManager to hand back to");
        return;
    }
    _handedBack = true;
    manager->CurrentSectionHasEnded();
}

}  // namespace semilla
