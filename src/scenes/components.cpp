/*
 * Ties the scene behaviours to the text names under which scene data refers to them, so the engine
 * can find their types.
 */
#include "scenes/components.hpp"

#include "engine/core/registry.hpp"
#include "scenes/continue_button_activator.hpp"
#include "scenes/continue_button_sound_caller.hpp"
#include "scenes/interaction_sound_manager.hpp"
#include "scenes/responsive_camera.hpp"
#include "scenes/safe_area.hpp"
#include "scenes/skip_section_button.hpp"
#include "scenes/video_player_controller.hpp"

namespace semilla {

void RegisterSceneComponents() {
    // The string is what scene data matches, apart from the C++ class name, so changing one here
    // cuts off the scenes that still use it.
    engine::RegisterComponentType<ContinueButtonActivator>("ContinueButtonActivator");
    engine::RegisterComponentType<ContinueButtonSoundCaller>("ContinueButtonSoundCaller");
    engine::RegisterComponentType<InteractionSoundManager>("InteractionSoundManager");
    engine::RegisterComponentType<ResponsiveCamera>("ResponsiveCamera");
    engine::RegisterComponentType<SafeArea>("SafeArea");
    engine::RegisterComponentType<SkipSectionButton>("SkipSectionButton");
    engine::RegisterComponentType<VideoPlayerController>("VideoPlayerController");
}

}  // namespace semilla
