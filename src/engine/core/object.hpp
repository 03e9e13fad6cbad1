#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/math.hpp"
#include "engine/core/routine.hpp"

namespace engine {

class Object;
class GameObject;
class Scene;
struct PointerEvent;
class Collider2D;

// Shared between an object and the weak references to it; cleared when the object is
// destroyed, so a reference never dangles.
struct Lifeline {
    Object* target = nullptr;
};

class Object {
public:
    Object() : _lifeline(std::make_shared<Lifeline>(Lifeline{this})) {}
    virtual ~Object() { _lifeline->target = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    const std::shared_ptr<Lifeline>& GetLifeline() const { return _lifeline; }
    // Destroy was requested; the object goes at the end of the frame.
    bool IsDestroyRequested() const { return _destroyRequested; }

protected:
    friend class Engine;
    friend class GameObject;
    bool _destroyRequested = false;

private:
    std::shared_ptr<Lifeline> _lifeline;
};

// Weak reference to an object or component: reads as empty once the target is destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* target) : _lifeline(target ? static_cast<const Object*>(target)->GetLifeline() : nullptr) {}
    Ref(T& target) : Ref(&target) {}

    T* Get() const {
        if (!_lifeline || !_lifeline->target) return nullptr;
        return static_cast<T*>(_lifeline->target);
    }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& other) const { return Get() == other.Get(); }
    void Reset() { _lifeline.reset(); }

private:
    std::shared_ptr<Lifeline> _lifeline;
};

class Component : public Object {
public:
    ~Component() override = default;

    GameObject& GetGameObject() const { return *_gameObject; }
    bool HasGameObject() const { return _gameObject != nullptr; }
    // The registered type name ("SpriteRenderer"); empty for unregistered types.
    const std::string& TypeName() const { return _typeName; }

private:
    friend class GameObject;
    friend class ComponentRegistry;
    GameObject* _gameObject = nullptr;
    std::string _typeName;
};

// A component with lifecycle hooks, driven by the engine in the documented frame order.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    bool Enabled() const { return _enabled; }
    void SetEnabled(bool enabled);
    bool IsActiveAndEnabled() const;
    bool HasStarted() const { return _started; }

    // Starts a routine owned by this behaviour; it runs synchronously until its first
    // wait. Routines stop when the behaviour is disabled or destroyed.
    RoutineHandle StartRoutine(Routine routine);
    void StopRoutine(RoutineHandle handle);
    void StopAllRoutines();
    bool IsRoutineRunning(RoutineHandle handle) const { return _routines.IsRunning(handle); }

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}
    virtual void OnApplicationFocus(bool /*hasFocus*/) {}
    virtual void OnTriggerEnter2D(Collider2D& /*other*/) {}
    virtual void OnTriggerExit2D(Collider2D& /*other*/) {}
    virtual void OnPointerDown(const PointerEvent& /*event*/) {}
    virtual void OnPointerUp(const PointerEvent& /*event*/) {}

private:
    friend class Engine;
    friend class GameObject;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _isEnabledNow = false;  // OnEnable delivered and OnDisable not yet
    RoutineSet _routines;
};

class GameObject final : public Object {
public:
    explicit GameObject(std::string name);
    ~GameObject() override;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

    // Hierarchy. Children are owned by their parent; roots by their scene.
    GameObject* Parent() const { return _parent; }
    const std::vector<std::unique_ptr<GameObject>>& Children() const { return _children; }
    GameObject& CreateChild(std::string name);
    // Moves this object under `parent` (nullptr: a root of its scene), keeping its world position.
    void SetParent(GameObject* parent);
    // Finds a descendant by a path of names separated by '/'.
    GameObject* FindChild(std::string_view path) const;
    // Path from the scene root, names joined with '/'.
    std::string Path() const;
    Scene* GetScene() const { return _scene; }

    // Transform: position and scale, local to the parent.
    Vec2 LocalPosition() const { return _localPosition; }
    void SetLocalPosition(Vec2 position) { _localPosition = position; }
    Vec2 Position() const;
    void SetPosition(Vec2 worldPosition);
    Vec2 LocalScale() const { return _localScale; }
    void SetLocalScale(Vec2 scale) { _localScale = scale; }
    Vec2 LossyScale() const;
    void Translate(Vec2 delta) { SetPosition(Position() + delta); }

    // Active flags: an object is active in the hierarchy when it and all its parents are.
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const;
    void SetActive(bool active);

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    Component& AddComponent(std::unique_ptr<Component> component);

    template <class T>
    T* GetComponent() const {
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponents() const {
        std::vector<T*> found;
        for (const auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get()); t && !c->IsDestroyRequested()) found.push_back(t);
        return found;
    }
    // Depth-first search of this object and its descendants.
    template <class T>
    T* GetComponentInChildren(bool includeInactive = false) const {
        if (includeInactive || ActiveInHierarchy())
            if (auto* t = GetComponent<T>()) return t;
        for (const auto& node : _children)
            if (auto* t = node->GetComponentInChildren<T>(includeInactive)) return t;
        return nullptr;
    }
    template <class T>
    std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const {
        std::vector<T*> found;
        CollectInChildren(found, includeInactive);
        return found;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }

private:
    friend class Scene;
    friend class Engine;

    template <class T>
    void CollectInChildren(std::vector<T*>& found, bool includeInactive) const {
        if (includeInactive || ActiveInHierarchy())
            for (auto* t : GetComponents<T>()) found.push_back(t);
        for (const auto& node : _children) node->CollectInChildren(found, includeInactive);
    }
    void SetSceneRecursive(Scene* scene);
    // Delivers OnEnable/OnDisable (and first Awake) to match the hierarchy's state.
    void RefreshActivation();

    std::string _name;
    GameObject* _parent = nullptr;
    Scene* _scene = nullptr;
    std::vector<std::unique_ptr<GameObject>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    Vec2 _localPosition{};
    Vec2 _localScale{1.0f, 1.0f};
    bool _activeSelf = true;
};

}  // namespace engine
