/*
 * Runs the frame loop and the life cycle of behaviours. Step() advances the clocks, then runs
 * systems, pointer events, starts, updates and routines in a fixed order, and leaves destroys and
 * a scene change to the end, when no walk over the behaviours is in progress. A behaviour passes
 * from Awaken() to ActivationChanged(), which enables it and queues its Start for RunStarts().
 * Flags on the behaviour record how far it has come, and they are set before the matching callback
 * so that a nested call does not repeat it. Pending lists hold Refs, which are checked for null
 * before use.
 */
#include "engine/core/engine.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "engine/core/platform.hpp"
#include "engine/core/time.hpp"

namespace engine {
namespace {
// The engine that Instance() returns. Instance() does not check it, so code that may run without
// an engine must ask Exists() first.
Engine* g_engine = nullptr;

// Visits the object before its children. Indices are used, and the sizes read again on each turn,
// because `f` may add components or children, which would invalidate iterators.
void ForEachBehaviourIn(GameObject& object, const std::function<void(Behaviour&)>& f) {
    for (std::size_t i = 0; i < object.Components().size(); ++i)
        if (auto* b = dynamic_cast<Behaviour*>(object.Components()[i].get())) f(*b);
    for (std::size_t i = 0; i < object.Children().size(); ++i) ForEachBehaviourIn(*object.Children()[i], f);
}

}  // namespace

Engine::Engine(Platform& platform) : _platform(platform) {
    if (g_engine) Log::Error("A second engine was created; the newest one is current");
    g_engine = this;
}

Engine::~Engine() {
    // Every object goes as a destroy would take it (OnDisable, OnDestroy), while the engine
    // is still reachable, so behaviours release what they hold and singletons clear.
    for (Scene* scene : {_scenes._active.get(), _scenes._persistent.get()}) {
        auto& roots = scene->_roots;
        // A callback may create new roots while the old ones go; the guard keeps such a chain from
        // looping forever.
        for (int guard = 0; !roots.empty() && guard < 100000; ++guard) DestroyNow(*roots.back());
    }
    _scenes._active.reset();
    _scenes._persistent.reset();
    _behaviours.clear();
    // An older engine that goes after a newer one was created must leave the newer one current.
    if (g_engine == this) g_engine = nullptr;
}

Engine& Engine::Instance() { return *g_engine; }
bool Engine::Exists() { return g_engine != nullptr; }

int Engine::AddSystem(FrameStage stage, std::function<void()> work) {
    int token = _nextSystemToken++;
    _systems.push_back({token, stage, std::move(work)});
    return token;
}

void Engine::RemoveSystem(int token) {
    std::erase_if(_systems, [token](const System& s) { return s.token == token; });
}

// Systems of one stage run in the order they were added. Because of the copy, one that is removed
// during the pass still runs in it, and one that is added waits for the next.
void Engine::RunSystems(FrameStage stage) {
    auto systems = _systems;  // a system may add or remove systems
    for (auto& system : systems)
        if (system.stage == stage) system.work();
}

template <class F>
void Engine::ForEachLiveBehaviour(F&& f) {
    // Destroys are deferred, so the snapshot's pointers stay valid for the whole walk;
    // behaviours created during the walk wait for the next one. The snapshot reuses the
    // last walk's storage (a walk inside a walk finds none and makes its own), so a frame
    // allocates nothing here.
    std::vector<Behaviour*> snapshot = std::move(_walkSnapshot);
    snapshot.assign(_behaviours.begin(), _behaviours.end());
    for (Behaviour* b : snapshot) {
        // Tested at the moment of the visit, so a behaviour that an earlier one disabled or
        // destroyed in this walk is skipped.
        if (!b->_isEnabledNow || b->IsDestroyRequested()) continue;
        f(*b);
    }
    _walkSnapshot = std::move(snapshot);
}

// The time scale affects the delta and elapsed time but not the real time: a step of 0.02 at scale
// 0.5 adds 0.01 to `_elapsed` and 0.02 to `_realtime`.
void Engine::Step(double unscaledDelta) {
    ++_frame;
    _beforeRender = true;
    _unscaledDelta = unscaledDelta;
    _delta = unscaledDelta * _timeScale;
    _realtime += unscaledDelta;
    _elapsed += _delta;

    RunSystems(FrameStage::PlatformEvents);
    _input.BeginFrame();
    RoutePointers();
    RunSystems(FrameStage::Network);
    RunStarts();
    ForEachLiveBehaviour([](Behaviour& b) {
        // A behaviour enabled after RunStarts() has not had its Start yet; it gets no update until
        // the next step has started it.
        if (b._started) b.Update();
    });
    StepRoutines(RoutinePhase::Update);
    ForEachLiveBehaviour([](Behaviour& b) {
        if (b._started) b.LateUpdate();
    });
    RunSystems(FrameStage::Triggers);
    _beforeRender = false;
    RunSystems(FrameStage::Render);
    _inEndOfFrame = true;
    StepRoutines(RoutinePhase::EndOfFrame);
    _inEndOfFrame = false;
    // Destroys come before the load, so objects already marked leave by the normal path and the
    // load clears what remains of the old scene.
    ApplyDestroys();
    ApplySceneLoad();
}

// A press goes to the UI first and to colliders if no UI is hit. The target is kept by finger, so
// the release reaches the object that was pressed even when the finger has moved off it.
void Engine::RoutePointers() {
    for (const Touch& touch : _input.FrameTouches()) {
        PointerEvent event{touch.fingerId, touch.position};
        if (touch.phase == TouchPhase::Began) {
            GameObject* target = _uiRaycaster ? _uiRaycaster(touch.position) : nullptr;
            if (!target && _colliderRaycaster) target = _colliderRaycaster(touch.position);
            if (!target) continue;
            _pointerTargets[touch.fingerId] = Ref<GameObject>(target);
            for (auto* b : target->GetComponents<Behaviour>())
                if (b->_isEnabledNow) b->OnPointerDown(event);
        } else if (touch.phase == TouchPhase::Ended || touch.phase == TouchPhase::Canceled) {
            auto it = _pointerTargets.find(touch.fingerId);
            // The press hit nothing, so no object expects the release.
            if (it == _pointerTargets.end()) continue;
            GameObject* target = it->second.Get();
            _pointerTargets.erase(it);
            if (!target) continue;
            for (auto* b : target->GetComponents<Behaviour>())
                if (b->_isEnabledNow) b->OnPointerUp(event);
        }
    }
}

// Answers for a finger with a touch in this frame; any other id gives false.
bool Engine::IsPointerOverUI(int fingerId) const {
    if (!_uiRaycaster) return false;
    for (const Touch& touch : _input.FrameTouches())
        if (touch.fingerId == fingerId) return _uiRaycaster(touch.position) != nullptr;
    return false;
}

void Engine::RunStarts() {
    // Starts may enable further behaviours; those start in this same step.
    for (int round = 0; round < 64 && !_pendingStarts.empty(); ++round) {
        auto pending = std::move(_pendingStarts);
        _pendingStarts.clear();
        for (auto& ref : pending) {
            Behaviour* b = ref.Get();
            // A behaviour disabled before its Start is dropped here and queued again when it is
            // next enabled. One that was queued twice is caught by `_started`.
            if (!b || b->_started || !b->_isEnabledNow || b->IsDestroyRequested()) continue;
            b->_started = true;
            b->Start();
        }
    }
}

void Engine::StepRoutines(RoutinePhase phase) {
    ForEachLiveBehaviour([phase](Behaviour& b) {
        if (!b._routines.Empty()) b._routines.Step(phase);
    });
}

// The whole subtree is marked but just its root is queued, so a later request for a child does
// nothing: it goes with its parent.
void Engine::Destroy(GameObject& object) {
    if (object._destroyRequested) return;
    MarkDestroyRequested(object);
    _pendingDestroys.emplace_back(&object);
}

void Engine::Destroy(Component& component) {
    if (component._destroyRequested) return;
    component._destroyRequested = true;
    _pendingDestroys.emplace_back(&component);
}

void Engine::ApplyDestroys() {
    // OnDestroy may request further destroys; they go in the same step.
    for (int round = 0; round < 64 && !_pendingDestroys.empty(); ++round) {
        auto pending = std::move(_pendingDestroys);
        _pendingDestroys.clear();
        for (auto& ref : pending) {
            Object* target = ref.Get();
            if (!target) continue;
            if (auto* object = dynamic_cast<GameObject*>(target))
                DestroyNow(*object);
            else if (auto* component = dynamic_cast<Component*>(target))
                DestroyNow(*component);
        }
    }
}

// The whole subtree is disabled before any of it gets OnDestroy, so no OnDestroy meets a sibling
// or child that is still running. OnDestroy goes to those that have awoken; an object that was
// inactive throughout gets neither call.
void Engine::DestroyNow(GameObject& object) {
    ForEachBehaviourIn(object, [](Behaviour& b) {
        if (!b._isEnabledNow) return;
        b._isEnabledNow = false;
        b.StopAllRoutines();
        b.OnDisable();
    });
    ForEachBehaviourIn(object, [](Behaviour& b) {
        if (b._awoken) b.OnDestroy();
    });
    // Takes ownership out of the parent or scene first, so the object is freed at the end of this
    // function, when no list holds it any more.
    std::unique_ptr<GameObject> owned;
    if (GameObject* parent = object._parent) {
        auto& siblings = parent->_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& c) { return c.get() == &object; });
        if (it != siblings.end()) {
            owned = std::move(*it);
            siblings.erase(it);
        }
    } else if (object._scene) {
        owned = object._scene->ReleaseRoot(object);
    }
}

void Engine::DestroyNow(Component& component) {
    GameObject& owner = component.GetGameObject();
    if (auto* b = dynamic_cast<Behaviour*>(&component)) {
        if (b->_isEnabledNow) {
            b->_isEnabledNow = false;
            b->StopAllRoutines();
            b->OnDisable();
        }
        if (b->_awoken) b->OnDestroy();
    }
    auto& components = owner._components;
    auto it = std::find_if(components.begin(), components.end(), [&](auto& c) { return c.get() == &component; });
    if (it == components.end()) return;
    std::unique_ptr<Component> owned = std::move(*it);
    components.erase(it);
}

void Engine::ApplySceneLoad() {
    if (_scenes._pendingLoad.empty()) return;
    std::string name = std::move(_scenes._pendingLoad);
    // A moved-from string has no guaranteed value. Clearing it before the load also lets a name
    // set during the load wait for the next step.
    _scenes._pendingLoad.clear();
    if (!_scenes._source) {
        Log::Error("No scene source is set; cannot load scene \"" + name + "\"");
        return;
    }
    // Holds back the Awake calls of the new scene's components until the old scene is gone and the
    // new one is active.
    BeginDeferAwake();
    std::unique_ptr<Scene> scene = _scenes._source(name);
    if (!scene) {
        // EndDeferAwake() would awaken what the failed load left queued, so the list is emptied
        // and the depth lowered by hand.
        _deferredAwakes.clear();
        --_deferAwakeDepth;
        Log::Error("Scene \"" + name + "\" could not be loaded; staying in \"" + _scenes._active->Name() + "\"");
        return;
    }
    // Everything of the old scene goes; the surviving objects stay.
    auto& roots = _scenes._active->_roots;
    while (!roots.empty()) DestroyNow(*roots.back());
    // Must come before the awakes: Camera::Main() looks in the active scene, and an Awake may ask
    // for it.
    _scenes._active = std::move(scene);
    EndDeferAwake();
    Log::Info("Scene \"" + name + "\" loaded");
    _scenes.SceneLoaded.Raise(name);
}

void Engine::BeginDeferAwake() { ++_deferAwakeDepth; }

// Deferrals nest, and the outermost end releases the queue. An end without a begin is ignored.
void Engine::EndDeferAwake() {
    if (_deferAwakeDepth == 0 || --_deferAwakeDepth > 0) return;
    auto pending = std::move(_deferredAwakes);
    _deferredAwakes.clear();
    for (auto& ref : pending)
        if (Component* c = ref.Get()) Awaken(*c);
}

void Engine::ComponentAdded(Component& component) {
    if (_deferAwakeDepth > 0) {
        _deferredAwakes.emplace_back(&component);
        return;
    }
    Awaken(component);
}

// A component of an inactive object is left alone here and awakens through ActivationChanged()
// once the object is active. The order of awakening is also the order in which later walks visit
// the behaviours.
void Engine::Awaken(Component& component) {
    auto* b = dynamic_cast<Behaviour*>(&component);
    if (!b || b->_awoken || b->IsDestroyRequested() || !b->GetGameObject().ActiveInHierarchy()) return;
    b->_awoken = true;
    _behaviours.push_back(b);
    b->Awake();
    ActivationChanged(*b);
}

// Compares the state a behaviour should have with the one it was last told, so a call without a
// real change does nothing. Disabling also stops its routines; enabling it again after its Start
// gives OnEnable alone.
void Engine::ActivationChanged(Behaviour& b) {
    if (!b._awoken) {
        if (_deferAwakeDepth == 0) Awaken(b);
        return;
    }
    bool shouldBeEnabled = b.IsActiveAndEnabled() && !b.IsDestroyRequested();
    if (shouldBeEnabled && !b._isEnabledNow) {
        b._isEnabledNow = true;
        b.OnEnable();
        if (!b._started) _pendingStarts.emplace_back(&b);
    } else if (!shouldBeEnabled && b._isEnabledNow) {
        b._isEnabledNow = false;
        b.StopAllRoutines();
        b.OnDisable();
    }
}

// Keeps the next walk from copying a pointer to a behaviour that is gone.
void Engine::BehaviourDestroyed(Behaviour& behaviour) { std::erase(_behaviours, &behaviour); }

void Engine::NotifyApplicationFocus(bool hasFocus) {
    ForEachLiveBehaviour([hasFocus](Behaviour& b) { b.OnApplicationFocus(hasFocus); });
}

// Marks components and descendants at once, so they get no more updates in the current step
// although they are freed at its end.
void Engine::MarkDestroyRequested(GameObject& object) {
    object._destroyRequested = true;
    for (auto& c : object.Components()) c->_destroyRequested = true;
    for (auto& node : object.Children()) MarkDestroyRequested(*node);
}

void Destroy(GameObject& object) { Engine::Instance().Destroy(object); }
void Destroy(Component& component) { Engine::Instance().Destroy(component); }
void LoadScene(const std::string& name) { Engine::Instance().Scenes().LoadScene(name); }

// Clock access for behaviours and routines.
float Time::DeltaTime() { return Engine::Instance().DeltaTime(); }
float Time::UnscaledDeltaTime() { return Engine::Instance().UnscaledDeltaTime(); }
double Time::Elapsed() { return Engine::Instance().Elapsed(); }
double Time::RealtimeElapsed() { return Engine::Instance().RealtimeElapsed(); }
float Time::TimeScale() { return Engine::Instance().TimeScale(); }
void Time::SetTimeScale(float scale) { Engine::Instance().SetTimeScale(scale); }
std::uint64_t Time::FrameCount() { return Engine::Instance().FrameCount(); }

// Unlike the Time functions above, these answer zero or false without an engine, so a routine can
// be asked about its clock outside one.
double RoutineClock::Now() { return Engine::Exists() ? Engine::Instance().Elapsed() : 0.0; }
double RoutineClock::RealtimeNow() { return Engine::Exists() ? Engine::Instance().RealtimeElapsed() : 0.0; }
std::uint64_t RoutineClock::Frame() { return Engine::Exists() ? Engine::Instance().FrameCount() : 0; }
bool RoutineClock::InEndOfFrame() { return Engine::Exists() && Engine::Instance().InEndOfFrame(); }

Platform& Platform::Get() { return Engine::Instance().GetPlatform(); }

}  // namespace engine
