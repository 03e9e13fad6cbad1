#pragma once

#include <string>

namespace semilla {

class GameManager;

// Hands the running section back to the flow once: GameManager::CurrentSectionHasEnded for
// the scenes the child plays, GameManager::VideoHasEnded for the video scene. A scene load
// that fails keeps the section's scene, and a second press there must not move the flow on
// again. Without a GameManager nothing is handed back; a later call tries again.
class SectionHandBack {
public:
    using FlowStep = void (GameManager::*)();

    // `scene` names the section's scene in the log ("The seriation activity"); it hands back
    // through CurrentSectionHasEnded.
    explicit SectionHandBack(std::string scene);
    SectionHandBack(std::string scene, FlowStep step);

    // True when this call handed the section back.
    bool HandBack();
    bool HasHandedBack() const { return _handedBack; }

private:
    std::string _scene;
    FlowStep _step;
    bool _handedBack = false;
};

}  // namespace semilla
