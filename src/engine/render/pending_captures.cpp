/*
 * Empties the queue of waiting captures, either by writing them or by logging them as failed; both
 * ways clear it, so no request is handled twice.
 */
#include "engine/render/pending_captures.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sdl_render_target.hpp"

namespace engine {

// Without an engine no frame is being made, so nothing has to wait.
bool PendingCaptures::MustWait() { return Engine::Exists() && Engine::Instance().BeforeRender(); }

void PendingCaptures::WriteFrom(SdlRenderTarget& target) {
    for (const std::string& path : _paths) target.WriteJpeg(path);
    _paths.clear();
}

void PendingCaptures::Fail(const std::string& reason) {
    for (const std::string& path : _paths) Log::Error("Screen capture to " + path + " failed: " + reason);
    _paths.clear();
}

}  // namespace engine
