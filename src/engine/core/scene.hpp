#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/event.hpp"
#include "engine/core/object.hpp"

namespace engine {

// A scene owns its root objects (and through them every object in it).
class Scene {
public:
    explicit Scene(std::string name) : _name(std::move(name)) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;
    ~Scene();

    const std::string& Name() const { return _name; }
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    const std::vector<std::unique_ptr<GameObject>>& Roots() const { return _roots; }
    // Finds an object by its path from a root, names separated by '/'.
    GameObject* Find(std::string_view path) const;

private:
    friend class GameObject;
    friend class Engine;
    friend class SceneManager;
    void AdoptRoot(std::unique_ptr<GameObject> object);
    std::unique_ptr<GameObject> ReleaseRoot(GameObject& object);

    std::string _name;
    std::vector<std::unique_ptr<GameObject>> _roots;
};

// Builds the scene of a given name, or returns null (after logging why) when it cannot.
using SceneSource = std::function<std::unique_ptr<Scene>(const std::string& name)>;

// The active scene, the objects that survive scene loads, and load requests by name.
class SceneManager {
public:
    SceneManager();
    ~SceneManager();

    void SetSource(SceneSource source) { _source = std::move(source); }
    // Requests a load; it takes effect at the end of the frame. A later request in the
    // same frame replaces an earlier one.
    void LoadScene(std::string name);
    const std::string& PendingLoad() const { return _pendingLoad; }
    // Every load requested so far, in order (tests observe the flow through it).
    const std::vector<std::string>& LoadHistory() const { return _loadHistory; }

    Scene& ActiveScene() { return *_active; }
    Scene& PersistentScene() { return *_persistent; }
    // Moves a root object of the active scene into the scene that survives loads.
    void DontDestroyOnLoad(GameObject& object);
    // Finds an object by path in the active scene, then among the surviving ones.
    GameObject* Find(std::string_view path) const;

    // Raised after a new scene has become active and its objects have awoken.
    Event<const std::string&> SceneLoaded;

private:
    friend class Engine;
    SceneSource _source;
    std::unique_ptr<Scene> _active;
    std::unique_ptr<Scene> _persistent;
    std::string _pendingLoad;
    std::vector<std::string> _loadHistory;
};

}  // namespace engine
