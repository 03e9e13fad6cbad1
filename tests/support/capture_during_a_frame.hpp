#pragma once

#include <filesystem>
#include <string>

#include "engine/core/object.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/routine.hpp"

namespace testing_support {

// Asks for a capture in its first Update, then changes what the frame shows: hides one
// object at once and shows another once the frame has been drawn. Notes whether the file
// was there when its routine resumed at the end of the frame.
class CaptureDuringAFrame : public engine::Behaviour {
public:
    std::string path;
    engine::GameObject* hideAfterAsking = nullptr;
    engine::GameObject* showAtEndOfFrame = nullptr;
    bool accepted = false;
    bool writtenByEndOfFrame = false;

    void Update() override {
        if (_asked) return;
        _asked = true;
        accepted = engine::Platform::Get().CaptureScreen(path);
        if (hideAfterAsking) hideAfterAsking->SetActive(false);
        StartRoutine(AtEndOfFrame());
    }

private:
    engine::Routine AtEndOfFrame() {
        co_await engine::EndOfFrame{};
        writtenByEndOfFrame = std::filesystem::exists(path);
        if (showAtEndOfFrame) showAtEndOfFrame->SetActive(true);
    }
    bool _asked = false;
};

}  // namespace testing_support
