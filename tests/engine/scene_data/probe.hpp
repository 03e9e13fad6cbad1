#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio_clip.hpp"
#include "engine/core/object.hpp"
#include "engine/core/registry.hpp"
#include "engine/render/render_target.hpp"
#include "engine/scene_data/template.hpp"

namespace engine {
class Camera;
}  // namespace engine

namespace scene_data_test {

enum class Mood { Calm, Cheerful };

// A component with a field of every kind scene data can set; it records what it saw in
// Awake and counts its updates and calls, so tests can tell what the loader did.
class Probe : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<Probe>& type);

    void Awake() override;
    void Start() override;
    void Update() override { ++updates; }
    void Ping() { ++pings; }
    void Add(int amount) { total += amount; }

    int _count = 0;
    float _speed = 0.0f;
    bool _flag = false;
    std::string _label;
    Mood _mood = Mood::Calm;
    engine::Vec2 _point;
    engine::Color _tint;
    std::vector<int> _numbers;
    engine::Ref<engine::GameObject> _target;
    engine::Ref<Probe> _peer;
    std::shared_ptr<engine::Sprite> _sprite;
    std::shared_ptr<engine::AudioClip> _clip;
    std::vector<engine::BoundCall> _onPress;
    engine::Template _spawn;

    static inline int awakened = 0;  // by every probe
    int awakes = 0;
    bool peerSetInAwake = false;
    engine::Camera* mainCameraInAwake = nullptr;
    engine::Camera* mainCameraInStart = nullptr;
    int updates = 0;
    int pings = 0;
    int total = 0;
};

// Makes Probe known to scene data; call before loading a scene that names it.
void RegisterProbe();

}  // namespace scene_data_test

template <>
struct engine::EnumTraits<scene_data_test::Mood> {
    static const std::vector<std::pair<scene_data_test::Mood, std::string_view>>& Entries();
};
