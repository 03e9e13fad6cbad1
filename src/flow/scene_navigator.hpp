#pragma once

#include <optional>
#include <string>

#include "model/sections.hpp"

namespace semilla {

// Turns sections into scene names and requests the scene loads. A load replaces the
// current scene (all but the persistent object) once the current frame's work is done.
class SceneNavigator {
public:
    static constexpr const char* k_Login = "Login";
    static constexpr const char* k_MainMenu = "MainMenu";
    static constexpr const char* k_Videos = "VideoScene";
    static constexpr const char* k_Write = "WriteName";
    static constexpr const char* k_Worlds = "Worlds";
    static constexpr const char* k_Syllable = "SyllableSegmentation";
    static constexpr const char* k_Oral = "OralCommunication";
    static constexpr const char* k_Patterns = "Patterns";
    static constexpr const char* k_Seriaton = "Seriation";
    static constexpr const char* k_Arithmetic = "Arithmetic";

    void GoToLogin() const;
    void GoToMainMenu() const;
    void GoToVideoScene() const;
    // Opens the section's scene; a section without one is logged and nothing loads.
    void GoToSceneBySection(Sections section) const;
    // The scene that plays a section; none for the video steps, None and unknown values.
    static std::optional<std::string> GetSceneName(Sections section);
};

}  // namespace semilla
