/*
 * Requests scene loads by name, either for a fixed screen or for the scene GetSceneName finds for
 * a section. SectionOrderProblem uses the same lookup, so adding a case there also makes that
 * section acceptable in an order.
 */
#include "flow/scene_navigator.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"

namespace semilla {

void SceneNavigator::GoToLogin() const { engine::LoadScene(k_Login); }

void SceneNavigator::GoToMainMenu() const { engine::LoadScene(k_MainMenu); }

void SceneNavigator::GoToVideoScene() const { engine::LoadScene(k_Videos); }

void SceneNavigator::GoToSceneBySection(Sections section) const {
    auto scene = GetSceneName(section);
    if (!scene) {
        engine::Log::Error("The section given (" + engine::EnumName(section) + " has no Scene associated to it.)");
        return;
    }
    engine::LoadScene(*scene);
}

std::optional<std::string> SceneNavigator::GetSceneName(Sections section) {
    switch (section) {
        case Sections::BW_WriteName: return k_Write;
        // These six sections share one scene, so the scene name alone does not tell which of them
        // is to be played.
        case Sections::Verbal_Market:
        case Sections::Verbal_UnderSea:
        case Sections::Verbal_Space:
        case Sections::Math_Market:
        case Sections::Math_UnderSea:
        case Sections::Math_Space: return k_Worlds;
        case Sections::BW_Syllable_Segmentation: return k_Syllable;
        case Sections::BW_Oral_Communication: return k_Oral;
        case Sections::BW_Patterns: return k_Patterns;
        case Sections::BW_Seriation: return k_Seriaton;
        case Sections::BW_Arithmetic: return k_Arithmetic;
        // StartVideo, for example, lands here, so GoToSceneBySection logs it and loads nothing;
        // the video scene opens through GoToVideoScene.
        default: return std::nullopt;
    }
}

}  // namespace semilla
