#pragma once

#include "engine/core/math.hpp"

namespace engine {

class RenderTarget;
class SceneManager;
class VideoPlayer;

// Where a picture of `width` × `height` pixels fills as much of the screen as it can
// without changing its shape: centred, with bars on two opposite sides (or none).
Rect LetterboxRect(Vec2 screen, int width, int height);

// The first playing video player of the active scene, then of the objects that survive
// scene loads; null when no video plays.
VideoPlayer* FindPlayingVideo(SceneManager& scenes);

// Draws the current picture of the playing video (if any) over the whole screen,
// letterboxed; the camera's background shows in the bars.
void DrawPlayingVideo(RenderTarget& target, SceneManager& scenes);

}  // namespace engine
