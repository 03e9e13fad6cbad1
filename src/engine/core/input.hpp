#pragma once

#include <map>
#include <vector>

#include "engine/core/math.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

// Screen coordinates are pixels with the origin at the bottom-left corner, y up.
struct Touch {
    int fingerId = 0;
    Vec2 position{};
    Vec2 deltaPosition{};
    TouchPhase phase = TouchPhase::Began;
};

struct PointerEvent {
    int fingerId = 0;
    Vec2 position{};
};

// Touches of the current frame. Backends report finger events as they happen; at the
// start of each frame they become this frame's touches. A finger that goes down and up
// between two frames still shows Began in one frame and Ended in the next.
class Input {
public:
    static int TouchCount();
    static const Touch& GetTouch(int index);
    static const std::vector<Touch>& Touches();
    static bool IsPointerOverUI(int fingerId);

    void FingerDown(int fingerId, Vec2 position);
    void FingerMove(int fingerId, Vec2 position);
    void FingerUp(int fingerId, Vec2 position);
    void FingerCancel(int fingerId);

    const std::vector<Touch>& FrameTouches() const { return _touches; }
    void BeginFrame();

private:
    struct Finger {
        Vec2 position{};
        Vec2 lastReported{};
        bool began = false;    // down since the last frame, not yet reported
        bool released = false; // up since the last frame
        bool canceled = false;
        bool reported = false; // Began has been reported
    };
    std::map<int, Finger> _fingers;
    std::vector<Touch> _touches;
};

}  // namespace engine
