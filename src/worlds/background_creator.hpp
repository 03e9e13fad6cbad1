#pragma once

#include "engine/core/object.hpp"
#include "engine/core/registry_fwd.hpp"
#include "engine/scene_data/template.hpp"

namespace semilla {

class ParallaxController;

// Creates the current world's scrolling background when the scene starts: a copy of the
// world's background template at the origin, whose ParallaxController it then switches.
class BackgroundCreator : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<BackgroundCreator>& type);

    void Start() override;

    // Starts or stops the background's scrolling.
    void ShouldBackgroundMove(bool shouldMove);
    // The created background's controller; null before the scene starts or without one.
    ParallaxController* CurrentParallax() const;

private:
    engine::Template _marketBackgroundTemplate;
    engine::Template _underSeaBackgroundTemplate;
    engine::Template _spaceBackgroundTemplate;
    engine::Ref<ParallaxController> _currentParallax;
};

}  // namespace semilla
