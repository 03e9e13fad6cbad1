/*
 * Ties each rendering component to the name scene data uses for it; a new component type needs its
 * own line here.
 */
#include "engine/render/components.hpp"

#include "engine/core/registry.hpp"
#include "engine/render/animator.hpp"
#include "engine/render/line_renderer.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace engine {

void RegisterRenderComponents() {
    RegisterComponentType<Animator>("Animator");
    RegisterComponentType<LineRenderer>("LineRenderer");
    RegisterComponentType<SpriteRenderer>("SpriteRenderer");
}

}  // namespace engine
