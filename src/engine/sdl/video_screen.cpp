/*
 * Finds the video that is playing and draws its current picture, fitted to the screen, into a
 * render target. Nothing is kept between calls: the search through the scenes runs again for each
 * draw.
 */
#include "engine/sdl/video_screen.hpp"

#include <algorithm>

#include "engine/core/scene.hpp"
#include "engine/render/render_target.hpp"
#include "engine/video/theora.hpp"
#include "engine/video/video_player.hpp"

namespace engine {
namespace {

VideoPlayer* PlayingIn(const Scene& scene) {
    for (const auto& root : scene.Roots())
        for (VideoPlayer* player : root->GetComponentsInChildren<VideoPlayer>())
            if (player->IsPlaying()) return player;
    return nullptr;
}

}  // namespace

Rect LetterboxRect(Vec2 screen, int width, int height) {
    if (width <= 0 || height <= 0 || screen.x <= 0 || screen.y <= 0) return {};
    // The smaller ratio is the one at which both sides fit. A 640 × 480 picture on 1920 × 1080
    // takes min(3, 2.25), becoming 1440 × 1080 with bars 240 wide.
    float scale = std::min(screen.x / static_cast<float>(width), screen.y / static_cast<float>(height));
    Vec2 size{width * scale, height * scale};
    return {(screen.x - size.x) / 2, (screen.y - size.y) / 2, size.x, size.y};
}

VideoPlayer* FindPlayingVideo(SceneManager& scenes) {
    if (VideoPlayer* player = PlayingIn(scenes.ActiveScene())) return player;
    return PlayingIn(scenes.PersistentScene());
}

void DrawPlayingVideo(RenderTarget& target, SceneManager& scenes) {
    VideoPlayer* player = FindPlayingVideo(scenes);
    if (!player) return;
    const VideoFrame* frame = player->CurrentFrameRgba();
    // A playing video may have no picture to show; the target is then left as it is.
    if (!frame || frame->rgba.empty()) return;
    target.DrawFrame(frame->rgba.data(), frame->width, frame->height,
                     LetterboxRect(target.Size(), frame->width, frame->height));
}

}  // namespace engine
