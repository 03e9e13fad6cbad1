/*
 * Keeps the shared list of enabled renderers current: enabling adds a renderer, disabling or
 * destroying removes it, and each takes its creation index once, when it is constructed.
 */
#include "engine/render/renderer.hpp"

#include "engine/core/enabled_list.hpp"

namespace engine {
namespace {

EnabledList<Renderer>& EnabledSet() {
    static EnabledList<Renderer> renderers;
    return renderers;
}

}  // namespace

Renderer::Renderer() : _creationIndex(NextCreationIndex()) {}

Renderer::~Renderer() { EnabledSet().Remove(this); }

const std::vector<Renderer*>& Renderer::EnabledRenderers() { return EnabledSet().Items(); }

void Renderer::OnEnable() { EnabledSet().Add(this); }
void Renderer::OnDisable() { EnabledSet().Remove(this); }

}  // namespace engine
