/*
 * Turns finger reports, which may come at any time, into one steady list of touches per frame. The
 * reporting methods change records keyed by finger id, and BeginFrame converts those records into
 * the touches that the static accessors read through the running engine. A report therefore stays
 * invisible to readers until the next BeginFrame.
 */
#include "engine/core/input.hpp"

#include "engine/core/engine.hpp"

namespace engine {

int Input::TouchCount() { return static_cast<int>(Engine::Instance().GetInput()._touches.size()); }
const Touch& Input::GetTouch(int index) { return Engine::Instance().GetInput()._touches.at(index); }
const std::vector<Touch>& Input::Touches() { return Engine::Instance().GetInput()._touches; }
bool Input::IsPointerOverUI(int fingerId) { return Engine::Instance().IsPointerOverUI(fingerId); }

void Input::FingerDown(int fingerId, Vec2 position) {
    Finger& finger = _fingers[fingerId];
    // Starts from a blank record, so flags left by an earlier contact with the same id do not
    // carry over.
    finger = Finger{};
    finger.position = position;
    finger.lastReported = position;
    finger.began = true;
}

void Input::FingerMove(int fingerId, Vec2 position) {
    auto it = _fingers.find(fingerId);
    // A lifted finger keeps the position of its lift; late moves and unknown ids are ignored.
    if (it != _fingers.end() && !it->second.released) it->second.position = position;
}

void Input::FingerUp(int fingerId, Vec2 position) {
    auto it = _fingers.find(fingerId);
    if (it == _fingers.end()) return;
    it->second.position = position;
    it->second.released = true;
}

void Input::FingerCancel(int fingerId) {
    auto it = _fingers.find(fingerId);
    if (it == _fingers.end()) return;
    it->second.released = true;
    it->second.canceled = true;
}

void Input::BeginFrame() {
    _touches.clear();
    for (auto it = _fingers.begin(); it != _fingers.end();) {
        Finger& finger = it->second;
        Touch touch{it->first, finger.position, finger.position - finger.lastReported, TouchPhase::Stationary};
        if (!finger.reported) {
            // Began is always reported first, even for a finger already lifted.
            touch.phase = TouchPhase::Began;
            // A finger down at (10,10) and moved to (14,10) before its first frame reports Began
            // at (14,10) with no delta.
            touch.deltaPosition = {};
            finger.reported = true;
            finger.began = false;
            finger.lastReported = finger.position;
            _touches.push_back(touch);
            ++it;
            continue;
        }
        if (finger.released) {
            touch.phase = finger.canceled ? TouchPhase::Canceled : TouchPhase::Ended;
            _touches.push_back(touch);
            // The record goes once its end is reported; erase already yields the next iterator, so
            // this branch must not advance it.
            it = _fingers.erase(it);
            continue;
        }
        touch.phase = finger.position == finger.lastReported ? TouchPhase::Stationary : TouchPhase::Moved;
        finger.lastReported = finger.position;
        _touches.push_back(touch);
        ++it;
    }
}

}  // namespace engine
