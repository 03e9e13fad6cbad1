/*
 * Connects the Probe test component to scene data and records what it meets at run time. Describe
 * ties the names used in scene files to members, while Awake and Start note what was already in
 * place when they ran.
 */
#include "probe.hpp"

#include "engine/core/camera.hpp"

namespace scene_data_test {

void RegisterProbe() { engine::RegisterComponentType<Probe>("Probe"); }

void Probe::Describe(engine::TypeBuilder<Probe>& type) {
    // Scene data finds fields by these names; one missing here would be reported as "Probe has no
    // field".
    type.Field("_count", &Probe::_count)
        .Field("_speed", &Probe::_speed)
        .Field("_flag", &Probe::_flag)
        .Field("_label", &Probe::_label)
        .Field("_mood", &Probe::_mood)
        .Field("_point", &Probe::_point)
        .Field("_tint", &Probe::_tint)
        .Field("_numbers", &Probe::_numbers)
        .Field("_target", &Probe::_target)
        .Field("_peer", &Probe::_peer)
        .Field("_sprite", &Probe::_sprite)
        .Field("_clip", &Probe::_clip)
        .Field("_onPress", &Probe::_onPress)
        .Field("_spawn", &Probe::_spawn)
        .Operation("Ping", &Probe::Ping)
        .Operation("Add", &Probe::Add);
}

void Probe::Awake() {
    // One count belongs to this object, the other to all probes together.
    ++awakes;
    ++awakened;
    peerSetInAwake = static_cast<bool>(_peer);
    mainCameraInAwake = engine::Camera::Main();
}

void Probe::Start() { mainCameraInStart = engine::Camera::Main(); }

}  // namespace scene_data_test

const std::vector<std::pair<scene_data_test::Mood, std::string_view>>&
engine::EnumTraits<scene_data_test::Mood>::Entries() {
    // Built on the first call and kept for the whole run, so the returned reference stays valid.
    static const std::vector<std::pair<scene_data_test::Mood, std::string_view>> entries = {
        {scene_data_test::Mood::Calm, "Calm"}, {scene_data_test::Mood::Cheerful, "Cheerful"}};
    return entries;
}
