/*
 * Plays keyframed and frame-by-frame animation on a game object. Scene data is decoded into states
 * through a table of member decoders, Awake checks the links between states, and OnEnable starts
 * the first one. Each Update then advances the clock and either moves on to the next state or
 * applies the pose for the current time. Poses are offsets added to whatever place the object has,
 * so ApplyPose and RemovePose share a record of what is currently added. That record must match
 * the object, or the object drifts.
 */
#include "engine/render/animator.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string_view>
#include <utility>

#include "engine/core/log.hpp"
#include "engine/core/time.hpp"
#include "engine/render/sprite_renderer.hpp"

namespace engine {
namespace {

using MemberDecoder = std::function<bool(AnimationState&, const Value&, FieldContext&, std::string&)>;

// Wraps a pointer to member in a decoder of one common signature, so that members of different
// types can sit in the same table.
template <class F>
MemberDecoder Member(F AnimationState::*member) {
    return [member](AnimationState& state, const Value& v, FieldContext& ctx, std::string& error) {
        return FieldCodec<F>::Decode(v, state.*member, ctx, error);
    };
}

// The table is built on the first call and then shared. Its names are literals, so the string
// views stay valid.
const std::vector<std::pair<std::string_view, MemberDecoder>>& StateMembers() {
    static const std::vector<std::pair<std::string_view, MemberDecoder>> members = {
        {"name", Member(&AnimationState::name)},
        {"frames", Member(&AnimationState::frames)},
        {"frameRate", Member(&AnimationState::frameRate)},
        {"loop", Member(&AnimationState::loop)},
        {"next", Member(&AnimationState::next)},
        {"positionKeys", Member(&AnimationState::positionKeys)},
        {"scaleKeys", Member(&AnimationState::scaleKeys)},
        {"rotationKeys", Member(&AnimationState::rotationKeys)},
    };
    return members;
}

// Takes the largest time instead of the last element's, so the result does not depend on key
// order; no keys give 0.
template <class T>
float LastKeyTime(const std::vector<Keyframe<T>>& keys) {
    float last = 0.0f;
    for (const auto& key : keys) last = std::max(last, key.time);
    return last;
}

// Keys are expected in time order; before the first key its value holds, after the last
// key the last value.
template <class T>
T Sample(const std::vector<Keyframe<T>>& keys, float time) {
    // Reads the first key unchecked, so callers must not pass an empty list.
    if (time <= keys.front().time) return keys.front().value;
    for (std::size_t i = 1; i < keys.size(); ++i) {
        const auto& a = keys[i - 1];
        const auto& b = keys[i];
        // Keys already passed are skipped, so below this line time lies after a and no later than
        // b. With keys (0 s, 0) and (2 s, 10), time 0.5 gives t = 0.25 and the value 2.5. Two keys
        // at the same time make a jump: the first one's value holds at that instant, the second
        // one's just after.
        if (time > b.time) continue;
        float span = b.time - a.time;
        float t = span > 0 ? (time - a.time) / span : 1.0f;
        return a.value + (b.value - a.value) * t;
    }
    return keys.back().value;
}

// CurrentState returns a reference, so it needs a string that outlives the call when no state is
// playing.
const std::string k_NoState;

}  // namespace

// The longest track decides: 6 frames at 12 per second last 0.5 s, but a key at 0.8 s makes the
// state 0.8 s long. A frame rate of 0 or less leaves the frames out and avoids the division.
float AnimationState::Length() const {
    float length = frameRate > 0 ? static_cast<float>(frames.size()) / frameRate : 0.0f;
    return std::max({length, LastKeyTime(positionKeys), LastKeyTime(scaleKeys), LastKeyTime(rotationKeys)});
}

// Members not given keep the values already in out. Each failure is prefixed with its member's
// name, so nested errors read as a path; members decoded before the failure stay written.
bool FieldCodec<AnimationState>::Decode(const Value& v, AnimationState& out, FieldContext& ctx, std::string& error) {
    if (!v.IsObject()) return (error = std::string("expected an animation state, got ") + v.KindName(), false);
    for (const auto& [key, member] : v.AsObject()) {
        const auto& members = StateMembers();
        auto found = std::find_if(members.begin(), members.end(), [&name = key](const auto& m) { return m.first == name; });
        if (found == members.end()) return (error = "unknown member \"" + key + "\"", false);
        if (!found->second(out, member, ctx, error)) return (error = key + ": " + error, false);
    }
    if (out.name.empty()) return (error = "an animation state needs a \"name\"", false);
    return true;
}

void Animator::Describe(TypeBuilder<Animator>& type) {
    type.Field("_states", &Animator::_states)
        .Field("_initialState", &Animator::_initialState)
        .Operation("Play", &Animator::Play);
}

void Animator::Awake() {
    const std::string path = GetGameObject().Path();
    for (AnimationState& state : _states) {
        if (!state.next.empty() && FindState(state.next) < 0) {
            Log::Warning("Animator on " + path + ": state \"" + state.name + "\" goes on with the unknown state \"" +
                         state.next + "\"; it holds its last pose instead");
            // Without this, Update would ask for the missing state on every frame once the time is
            // up, logging a warning each time and never reaching ApplyPose.
            state.next.clear();
        }
        if (!state.frames.empty() && !GetGameObject().GetComponent<SpriteRenderer>())
            Log::Warning("Animator on " + path + ": state \"" + state.name +
                         "\" has frames but the object has no SpriteRenderer to show them");
    }
}

void Animator::OnEnable() {
    // An animator enabled again goes on from where it was; only one without a current state starts
    // anew.
    if (_current >= 0 || _states.empty()) return;
    Play(_initialState.empty() ? _states.front().name : _initialState);
}

void Animator::Play(const std::string& stateName) {
    int index = FindState(stateName);
    if (index < 0) {
        Log::Warning("Animator on " + GetGameObject().Path() + " has no state \"" + stateName + "\"");
        return;
    }
    // The old offsets come off first because the new state may lack some kinds of keys, and
    // ApplyPose would then leave the old ones on the object. Posing at once shows the new state
    // without waiting for the next Update.
    RemovePose();
    _current = index;
    _time = 0.0f;
    ApplyPose();
}

void Animator::SetStates(std::vector<AnimationState> states) {
    // With no current state left, Update does nothing and OnEnable may choose a start again.
    RemovePose();
    _states = std::move(states);
    _current = -1;
    _time = 0.0f;
}

const std::string& Animator::CurrentState() const { return _current >= 0 ? _states[_current].name : k_NoState; }

void Animator::Update() {
    if (_current < 0) return;
    _time += Time::DeltaTime();
    const AnimationState& state = _states[_current];
    // A looping state never moves on, even when it names a next one. Time beyond the end is
    // dropped, since Play restarts at 0, and at most one change happens per Update.
    if (!state.loop && !state.next.empty() && _time >= state.Length()) {
        Play(state.next);
        return;
    }
    ApplyPose();
}

// The first match wins when names repeat; -1 means there is none.
int Animator::FindState(const std::string& name) const {
    for (std::size_t i = 0; i < _states.size(); ++i)
        if (_states[i].name == name) return static_cast<int>(i);
    return -1;
}

void Animator::ApplyPose() {
    const AnimationState& state = _states[_current];
    float length = state.Length();
    // The length test keeps fmod from dividing by zero, which would give NaN.
    float time = state.loop && length > 0 ? std::fmod(_time, length) : _time;
    GameObject& object = GetGameObject();
    SpriteRenderer* sprite = object.GetComponent<SpriteRenderer>();

    if (sprite && !state.frames.empty()) {
        auto count = static_cast<long>(state.frames.size());
        long frame = state.frameRate > 0 ? static_cast<long>(std::floor(time * state.frameRate)) : 0;
        // Frames can be shorter than the keys, so they wrap on their own: 4 frames at 8 per second
        // in a 2 s loop show frame 10 % 4 = 2 at 1.3 s. Without looping the last frame stays.
        frame = state.loop ? frame % count : std::min(frame, count - 1);
        if (sprite->GetSprite() != state.frames[frame]) sprite->SetSprite(state.frames[frame]);
    }
    if (!state.positionKeys.empty()) {
        Vec2 offset = Sample(state.positionKeys, time);
        // Only the change in offset is added: an object at 6 with 1 applied and a new offset of 3
        // goes to 8, so its own place remains 5 and movement by other code survives.
        object.SetLocalPosition(object.LocalPosition() + offset - _appliedPosition);
        _appliedPosition = offset;
    }
    if (!state.scaleKeys.empty()) {
        Vec2 offset = Sample(state.scaleKeys, time);
        object.SetLocalScale(object.LocalScale() + offset - _appliedScale);
        _appliedScale = offset;
    }
    if (sprite && !state.rotationKeys.empty()) {
        float offset = Sample(state.rotationKeys, time);
        sprite->SetRotation(sprite->Rotation() + offset - _appliedRotation);
        _appliedRotation = offset;
    }
}

void Animator::RemovePose() {
    GameObject& object = GetGameObject();
    object.SetLocalPosition(object.LocalPosition() - _appliedPosition);
    object.SetLocalScale(object.LocalScale() - _appliedScale);
    if (auto* sprite = object.GetComponent<SpriteRenderer>()) sprite->SetRotation(sprite->Rotation() - _appliedRotation);
    // Clearing the record makes a second call harmless, as it then subtracts nothing.
    _appliedPosition = {};
    _appliedScale = {};
    _appliedRotation = 0.0f;
}

}  // namespace engine
