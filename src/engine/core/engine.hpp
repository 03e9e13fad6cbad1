#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/frame_order.hpp"
#include "engine/core/input.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"

namespace engine {

class Platform;

// Finds the UI element under a screen point (nullptr when none).
using PointerRaycaster = std::function<GameObject*(Vec2 screenPosition)>;

// The running engine: clock, lifecycle dispatch, scenes and the frame loop of
// frame_order.hpp. There is one at a time; Instance() reaches it.
class Engine {
public:
    explicit Engine(Platform& platform);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& Instance();
    static bool Exists();

    // Runs one frame that lasted `unscaledDelta` seconds.
    void Step(double unscaledDelta);

    Platform& GetPlatform() const { return _platform; }
    SceneManager& Scenes() { return _scenes; }
    Input& GetInput() { return _input; }

    // Module hooks, run at their place in the frame order, in the order added.
    int AddSystem(FrameStage stage, std::function<void()> work);
    void RemoveSystem(int token);

    // UI raycasters are asked before colliders when routing pointers.
    void SetUiRaycaster(PointerRaycaster raycaster) { _uiRaycaster = std::move(raycaster); }
    void SetColliderRaycaster(PointerRaycaster raycaster) { _colliderRaycaster = std::move(raycaster); }
    bool IsPointerOverUI(int fingerId) const;

    // Deferred destruction: the object goes at the end of the frame.
    void Destroy(GameObject& object);
    void Destroy(Component& component);

    // While awakening is deferred (a scene being built), new components wait; the end of
    // the deferral awakes them in creation order.
    void BeginDeferAwake();
    void EndDeferAwake();

    void NotifyApplicationFocus(bool hasFocus);
    void RequestQuit() { _quitRequested = true; }
    bool QuitRequested() const { return _quitRequested; }

    // Clock
    float DeltaTime() const { return static_cast<float>(_delta); }
    float UnscaledDeltaTime() const { return static_cast<float>(_unscaledDelta); }
    double Elapsed() const { return _elapsed; }
    double RealtimeElapsed() const { return _realtime; }
    float TimeScale() const { return _timeScale; }
    void SetTimeScale(float scale) { _timeScale = scale < 0 ? 0 : scale; }
    std::uint64_t FrameCount() const { return _frame; }
    bool InEndOfFrame() const { return _inEndOfFrame; }
    // From the start of a step until its render stage: what the frame shows may still change.
    bool BeforeRender() const { return _beforeRender; }

    // Lifecycle plumbing used by GameObject and Behaviour.
    void ComponentAdded(Component& component);
    void ActivationChanged(Behaviour& behaviour);
    void BehaviourDestroyed(Behaviour& behaviour);

private:
    void RunSystems(FrameStage stage);
    void RoutePointers();
    void RunStarts();
    void StepRoutines(RoutinePhase phase);
    void ApplyDestroys();
    void ApplySceneLoad();
    void DestroyNow(GameObject& object);
    void DestroyNow(Component& component);
    void Awaken(Component& component);
    static void MarkDestroyRequested(GameObject& object);
    template <class F>
    void ForEachLiveBehaviour(F&& f);

    Platform& _platform;
    SceneManager _scenes;
    Input _input;
    struct System {
        int token;
        FrameStage stage;
        std::function<void()> work;
    };
    std::vector<System> _systems;
    int _nextSystemToken = 1;
    PointerRaycaster _uiRaycaster;
    PointerRaycaster _colliderRaycaster;
    std::map<int, Ref<GameObject>> _pointerTargets;

    std::vector<Behaviour*> _behaviours;  // awoken, not destroyed; creation order
    std::vector<Behaviour*> _walkSnapshot;  // storage kept between walks over _behaviours
    std::vector<Ref<Behaviour>> _pendingStarts;
    std::vector<Ref<Object>> _pendingDestroys;
    int _deferAwakeDepth = 0;
    std::vector<Ref<Component>> _deferredAwakes;

    double _delta = 0;
    double _unscaledDelta = 0;
    double _elapsed = 0;
    double _realtime = 0;
    float _timeScale = 1.0f;
    std::uint64_t _frame = 0;
    bool _inEndOfFrame = false;
    bool _beforeRender = false;
    bool _quitRequested = false;
};

// Shorthands for behaviours.
void Destroy(GameObject& object);
void Destroy(Component& component);
void LoadScene(const std::string& name);

}  // namespace engine
