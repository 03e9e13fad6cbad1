/*
 * Draws a frame in layers: the target is cleared, renderers are drawn from a sorted copy of the
 * enabled list, and the overlays go on top. The overlays sit in one list shared by the whole
 * program and are told apart by tokens counting up from 1.
 */
#include "engine/render/scene_renderer.hpp"

#include <algorithm>
#include <vector>

#include "engine/core/camera.hpp"
#include "engine/render/render_target.hpp"
#include "engine/render/renderer.hpp"

namespace engine {
namespace {

struct OverlayEntry {
    int token;
    SceneRenderer::Overlay draw;
};

struct Overlays {
    std::vector<OverlayEntry> entries;
    int nextToken = 1;
};

Overlays& GetOverlays() {
    static Overlays overlays;
    return overlays;
}

}  // namespace

int SceneRenderer::AddOverlay(Overlay overlay) {
    Overlays& overlays = GetOverlays();
    int token = overlays.nextToken++;
    overlays.entries.push_back({token, std::move(overlay)});
    return token;
}

// A token that matches no entry leaves the list as it is, so removing twice does no harm.
void SceneRenderer::RemoveOverlay(int token) {
    std::erase_if(GetOverlays().entries, [token](const OverlayEntry& e) { return e.token == token; });
}

void SceneRenderer::Render(RenderTarget& target) {
    const Camera* camera = Camera::Main();
    target.Clear(camera ? camera->BackgroundColor() : Color::Black());
    if (camera) {
        // Renderers come in creation order; a stable sort keeps it among equal orders.
        std::vector<Renderer*> renderers = Renderer::EnabledRenderers();
        std::stable_sort(renderers.begin(), renderers.end(),
                         [](const Renderer* a, const Renderer* b) { return a->SortingOrder() < b->SortingOrder(); });
        for (const Renderer* renderer : renderers) renderer->Draw(target, *camera);
    }
    // An overlay may add or remove overlays while drawing.
    const std::vector<OverlayEntry> entries = GetOverlays().entries;
    // Running over the copy, an overlay removed by an earlier one is still called in this frame.
    for (const OverlayEntry& entry : entries) entry.draw(target);
}

}  // namespace engine
