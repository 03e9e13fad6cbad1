/*
 * Keeps the tree of game objects consistent and tells the engine when a behaviour's effective
 * activity may have changed. Parent links, scene pointers and owning child lists have to change
 * together, while world position, scale and activity are not stored but computed by walking up the
 * parents on each call. Engine calls are guarded by Engine::Exists, so objects can also be built,
 * changed and freed while no engine is running.
 */
#include "engine/core/object.hpp"

#include <algorithm>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"

namespace engine {

// The engine lists behaviours by raw pointer, so it has to hear of each one that goes. The derived
// part is already destroyed here, so overridden hooks can no longer be reached.
Behaviour::~Behaviour() {
    if (Engine::Exists()) Engine::Instance().BehaviourDestroyed(*this);
}

void Behaviour::SetEnabled(bool enabled) {
    if (_enabled == enabled) return;
    _enabled = enabled;
    // Before the behaviour is attached only the flag changes; AddComponent reports it to the
    // engine later.
    if (Engine::Exists() && HasGameObject()) Engine::Instance().ActivationChanged(*this);
}

bool Behaviour::IsActiveAndEnabled() const { return _enabled && HasGameObject() && GetGameObject().ActiveInHierarchy(); }

RoutineHandle Behaviour::StartRoutine(Routine routine) {
    if (!IsActiveAndEnabled()) {
        Log::Warning("A routine was started on the inactive behaviour " + GetGameObject().Path() +
                     "; it does not run");
        return {};
    }
    return _routines.Start(std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { _routines.Stop(handle); }
void Behaviour::StopAllRoutines() { _routines.StopAll(); }

GameObject::GameObject(std::string name) : _name(std::move(name)) {}

GameObject::~GameObject() {
    // Components go before children, newest first, mirroring how they were built.
    while (!_components.empty()) _components.pop_back();
    while (!_children.empty()) _children.pop_back();
}

GameObject& GameObject::CreateChild(std::string name) {
    auto node = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *node;
    ref._parent = this;
    ref._scene = _scene;
    _children.push_back(std::move(node));
    return ref;
}

void GameObject::SetParent(GameObject* parent) {
    if (parent == _parent) return;
    // The walk starts at the new parent itself, so parenting an object to itself is refused as
    // well.
    for (GameObject* p = parent; p; p = p->_parent) {
        if (p == this) {
            Log::Error("Cannot parent " + Path() + " under its own descendant");
            return;
        }
    }
    // Position and activity depend on the parent chain, so both are read before the links change.
    Vec2 world = Position();
    bool wasActive = ActiveInHierarchy();
    // Holds ownership between the two lists; without it, erasing the old entry would free this
    // object.
    std::unique_ptr<GameObject> self;
    if (_parent) {
        auto& siblings = _parent->_children;
        auto it = std::find_if(siblings.begin(), siblings.end(), [this](auto& c) { return c.get() == this; });
        self = std::move(*it);
        siblings.erase(it);
    } else if (_scene) {
        self = _scene->ReleaseRoot(*this);
    }
    // An object with neither parent nor scene has no owner here to take it from, so it stays as it
    // was.
    if (!self) return;
    _parent = parent;
    if (parent) {
        // The whole subtree moves to the new parent's scene; an object that becomes a root keeps
        // its present one.
        SetSceneRecursive(parent->_scene);
        parent->_children.push_back(std::move(self));
    } else if (_scene) {
        _scene->AdoptRoot(std::move(self));
    }
    // The local scale is left alone, so the world size can change under a parent of different
    // scale.
    SetPosition(world);
    if (wasActive != ActiveInHierarchy()) RefreshActivation();
}

// Resolves one name per round: "a/b" looks for a, then for b among its children. An empty path
// returns this object. The first live match is final, so a second sibling named a is not tried
// when the first has no b.
GameObject* GameObject::FindChild(std::string_view path) const {
    const GameObject* current = this;
    while (!path.empty() && current) {
        auto slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const auto& node : current->_children)
            if (node->_name == name && !node->IsDestroyRequested()) {
                next = node.get();
                break;
            }
        current = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return const_cast<GameObject*>(current);
}

std::string GameObject::Path() const { return _parent ? _parent->Path() + "/" + _name : _name; }

Vec2 GameObject::Position() const {
    if (!_parent) return _localPosition;
    // A parent at x 10 with scale 2 puts a child of local x 3 at 16.
    return _parent->Position() + _localPosition.Scaled(_parent->LossyScale());
}

void GameObject::SetPosition(Vec2 worldPosition) {
    if (!_parent) {
        _localPosition = worldPosition;
        return;
    }
    Vec2 scale = _parent->LossyScale();
    Vec2 offset = worldPosition - _parent->Position();
    // Reverses Position: (16 - 10) / 2 = 3. On an axis where the parent's scale is 0 no offset can
    // have an effect, so the local value becomes 0 instead of dividing by zero.
    _localPosition = {scale.x != 0 ? offset.x / scale.x : 0, scale.y != 0 ? offset.y / scale.y : 0};
}

Vec2 GameObject::LossyScale() const { return _parent ? _parent->LossyScale().Scaled(_localScale) : _localScale; }

bool GameObject::ActiveInHierarchy() const { return _activeSelf && (!_parent || _parent->ActiveInHierarchy()); }

void GameObject::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    RefreshActivation();
}

void GameObject::RefreshActivation() {
    if (!Engine::Exists()) return;
    // Components may add objects or components while being told; walk by index.
    for (std::size_t i = 0; i < _components.size(); ++i)
        if (auto* behaviour = dynamic_cast<Behaviour*>(_components[i].get()))
            Engine::Instance().ActivationChanged(*behaviour);
    // Children are visited even when their own flag is off; the size is read again each round, so
    // children added meanwhile are reached too.
    for (std::size_t i = 0; i < _children.size(); ++i) _children[i]->RefreshActivation();
}

Component& GameObject::AddComponent(std::unique_ptr<Component> component) {
    component->_gameObject = this;
    Component& ref = *component;
    _components.push_back(std::move(component));
    // Reported last, once the owner is set and the component is listed, so code run from here can
    // already reach its object and siblings.
    if (Engine::Exists()) Engine::Instance().ComponentAdded(ref);
    return ref;
}

void GameObject::SetSceneRecursive(Scene* scene) {
    _scene = scene;
    for (auto& node : _children) node->SetSceneRecursive(scene);
}

}  // namespace engine
