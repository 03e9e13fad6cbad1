#pragma once

// The order in which one frame runs. This is the single place that defines it;
// Engine::Step follows it and a test pins it.
//
//  1. PlatformEvents  backend events: quit, focus, window size, fingers -> touches of the frame;
//                     pointer down/up routed to the topmost UI element, else the frontmost collider
//  2. Network         HTTP polling (completions become visible to routines below)
//  3. Starts          pending Start() of behaviours enabled since the last frame
//  4. Update          Update() of every active and enabled behaviour
//  5. Routines        routines whose time, frame or condition wait is over
//  6. LateUpdate      LateUpdate() of every active and enabled behaviour
//  7. Triggers        trigger enter/leave from overlapping collider bounds
//  8. Render          the backend draws the scene and UI, then writes the screen captures
//                     asked for during the frame
//  9. EndOfFrame      routines waiting for the end of the frame (a capture asked for is written)
// 10. Destroys        deferred destroys take effect (OnDisable, OnDestroy, then freed)
// 11. SceneLoad       a requested scene load replaces the active scene

namespace engine {

// Points in the frame where engine modules and backends plug in their work.
enum class FrameStage { PlatformEvents, Network, Triggers, Render };

}  // namespace engine
