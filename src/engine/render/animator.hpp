#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/render_target.hpp"

namespace engine {

// A value reached at a time (seconds from the start of its state).
template <class T>
struct Keyframe {
    float time = 0.0f;
    T value{};
};

// A named animation state, set in scene data as
//   {"name": "Move", "frames": ["sprites/a.png", "sprites/b.png"], "frameRate": 12, "loop": true,
//    "next": "Idle", "positionKeys": [{"time": 0, "value": [0, 0]}, ...], "scaleKeys": [...],
//    "rotationKeys": [{"time": 0.1, "value": 30}]}
// Only "name" is required. Frames are shown on the SpriteRenderer of the animator's
// object. Keys are interpolated linearly and give offsets: position and scale keys are
// added to the object's local position and scale, rotation keys (degrees) to the
// sprite's rotation, so a moving or dragged object keeps its own place. A non-looping
// state holds its last pose, or goes on with the state named by "next".
struct AnimationState {
    std::string name{};
    std::vector<std::shared_ptr<Sprite>> frames{};
    float frameRate = 12.0f;
    bool loop = true;
    std::string next{};
    std::vector<Keyframe<Vec2>> positionKeys{};
    std::vector<Keyframe<Vec2>> scaleKeys{};
    std::vector<Keyframe<float>> rotationKeys{};

    // Seconds until the last frame or key is reached.
    float Length() const;
};

template <class T>
struct FieldCodec<Keyframe<T>> {
    static bool Decode(const Value& v, Keyframe<T>& out, FieldContext& ctx, std::string& error) {
        if (!v.IsObject()) return (error = std::string("expected a key {\"time\", \"value\"}, got ") + v.KindName(), false);
        for (const auto& [key, member] : v.AsObject()) {
            bool ok = key == "time"    ? FieldCodec<float>::Decode(member, out.time, ctx, error)
                      : key == "value" ? FieldCodec<T>::Decode(member, out.value, ctx, error)
                                       : (error = "unknown member \"" + key + "\"", false);
            if (!ok) return (error = key + ": " + error, false);
        }
        return true;
    }
};

template <>
struct FieldCodec<AnimationState> {
    static bool Decode(const Value& v, AnimationState& out, FieldContext& ctx, std::string& error);
};

// Plays one of its states at a time, advancing with the scaled engine clock. When first
// enabled it plays `_initialState` (the first state when that is empty).
class Animator : public Behaviour {
public:
    static void Describe(TypeBuilder<Animator>& type);

    // Starts the named state from its beginning (also when it is the current one). An
    // unknown name logs a warning and leaves the current state playing.
    void Play(const std::string& stateName);
    // The name of the state playing, empty before the first one.
    const std::string& CurrentState() const;
    // Replaces the states (for animators built in code); none plays until the next Play or
    // the next time the animator is enabled.
    void SetStates(std::vector<AnimationState> states);

    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    int FindState(const std::string& name) const;
    void ApplyPose();
    void RemovePose();

    std::vector<AnimationState> _states;
    std::string _initialState;
    int _current = -1;
    float _time = 0.0f;
    // The key offsets currently added to the object, taken back when the state changes.
    Vec2 _appliedPosition{};
    Vec2 _appliedScale{};
    float _appliedRotation = 0.0f;
};

}  // namespace engine
