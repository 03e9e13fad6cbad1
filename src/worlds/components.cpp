/*
 * Ties each component class of the question worlds to the string by which scene data finds it,
 * with one registration per class. A further component needs both its header above and a line in
 * the function.
 */
#include "worlds/components.hpp"

#include "engine/core/registry.hpp"
#include "worlds/animation_handler.hpp"
#include "worlds/background_creator.hpp"
#include "worlds/box_avatar_spawner.hpp"
#include "worlds/crab_movement.hpp"
#include "worlds/ovni_movement.hpp"
#include "worlds/parallax_controller.hpp"
#include "worlds/parallax_layer.hpp"
#include "worlds/question.hpp"
#include "worlds/question_option.hpp"
#include "worlds/question_option_with_animation.hpp"
#include "worlds/question_option_with_presentation.hpp"
#include "worlds/question_spawner.hpp"
#include "worlds/worlds_music_controller.hpp"

namespace semilla {

// Nothing here guards against a second call; a repeated name is left to RegisterComponentType.
// Changing a string cuts off the scene data that still uses the old one.
void RegisterWorldComponents() {
    engine::RegisterComponentType<AnimationHandler>("AnimationHandler");
    engine::RegisterComponentType<BackgroundCreator>("BackgroundCreator");
    engine::RegisterComponentType<BoxAvatarSpawner>("BoxAvatarSpawner");
    engine::RegisterComponentType<CrabMovement>("CrabMovement");
    engine::RegisterComponentType<OvniMovement>("OvniMovement");
    engine::RegisterComponentType<ParallaxController>("ParallaxController");
    engine::RegisterComponentType<ParallaxLayer>("ParallaxLayer");
    engine::RegisterComponentType<Question>("Question");
    // The base option and its two derived kinds are separate entries, so scene data chooses the
    // kind by name.
    engine::RegisterComponentType<QuestionOption>("QuestionOption");
    engine::RegisterComponentType<QuestionOptionWithAnimation>("QuestionOptionWithAnimation");
    engine::RegisterComponentType<QuestionOptionWithPresentation>("QuestionOptionWithPresentation");
    engine::RegisterComponentType<QuestionSpawner>("QuestionSpawner");
    engine::RegisterComponentType<WorldsMusicController>("WorldsMusicController");
}

}  // namespace semilla
