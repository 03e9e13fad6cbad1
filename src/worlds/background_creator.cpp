/*
 * Places the background of the current scenery world when the scene starts and passes move
 * requests on to it. Start picks one of three templates, instantiates it and keeps a reference to
 * the copy's ParallaxController. Without a world or a controller that reference stays empty, and
 * move requests are dropped.
 */
#include "worlds/background_creator.hpp"

#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "worlds/parallax_controller.hpp"
#include "worlds/world.hpp"

namespace semilla {

void BackgroundCreator::Describe(engine::TypeBuilder<BackgroundCreator>& type) {
    type.Field("_marketBackgroundTemplate", &BackgroundCreator::_marketBackgroundTemplate)
        .Field("_underSeaBackgroundTemplate", &BackgroundCreator::_underSeaBackgroundTemplate)
        .Field("_spaceBackgroundTemplate", &BackgroundCreator::_spaceBackgroundTemplate);
}

void BackgroundCreator::Start() {
    std::optional<World> world = CurrentSceneryWorld();
    if (!world) return;
    const engine::Template& background =
        ForWorld(*world, _marketBackgroundTemplate, _underSeaBackgroundTemplate, _spaceBackgroundTemplate);
    engine::GameObject& copy = background.Instantiate({0.0f, 0.0f});
    // Looked up on the copy, not on the template, so that scrolling acts on the background that is
    // in the scene.
    _currentParallax = engine::Ref<ParallaxController>(copy.GetComponent<ParallaxController>());
    if (!_currentParallax)
        engine::Log::Error("The background \"" + background.Name() + "\" has no ParallaxController; it cannot scroll");
}

ParallaxController* BackgroundCreator::CurrentParallax() const { return _currentParallax.Get(); }

void BackgroundCreator::ShouldBackgroundMove(bool shouldMove) {
    if (_currentParallax) _currentParallax->ShouldBackgroundMove(shouldMove);
}

}  // namespace semilla
