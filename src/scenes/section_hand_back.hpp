#pragma once

#include <string>
#include <utility>

namespace semilla {

// Hands the running section back to the flow (GameManager::CurrentSectionHasEnded) once.
// A scene load that fails keeps the section's scene, and a second press there must not
// move the flow on again. Without a GameManager nothing is handed back; a later call tries again.
class SectionHandBack {
public:
    // `activity` names the section's scene in the log ("The seriation activity").
    explicit SectionHandBack(std::string activity) : _activity(std::move(activity)) {}

    void HandBack();
    bool HasHandedBack() const { return _handedBack; }

private:
    std::string _activity;
    bool _handedBack = false;
};

}  // namespace semilla
