/*
 * Keeps root objects in scenes and moves them between the active scene and a persistent one.
 * Ownership travels as a unique_ptr: ReleaseRoot takes a root out of one scene's list and
 * AdoptRoot puts it into another's. Load requests are only recorded here.
 */
#include "engine/core/scene.hpp"

#include <algorithm>

#include "engine/core/log.hpp"

namespace engine {

// Destroys the roots one at a time, from the back of the list to the front.
Scene::~Scene() {
    while (!_roots.empty()) _roots.pop_back();
}

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    if (parent) return parent->CreateChild(std::move(name));
    auto object = std::make_unique<GameObject>(std::move(name));
    GameObject& ref = *object;
    AdoptRoot(std::move(object));
    return ref;
}

// A root with the right name but without the rest of the path does not end the search: "A/B/C"
// looks for "B/C" under each root named "A" until one has it.
GameObject* Scene::Find(std::string_view path) const {
    auto slash = path.find('/');
    std::string_view rootName = path.substr(0, slash);
    for (const auto& root : _roots) {
        if (root->Name() != rootName || root->IsDestroyRequested()) continue;
        if (slash == std::string_view::npos) return root.get();
        if (auto* found = root->FindChild(path.substr(slash + 1))) return found;
    }
    return nullptr;
}

void Scene::AdoptRoot(std::unique_ptr<GameObject> object) {
    object->_parent = nullptr;
    object->SetSceneRecursive(this);
    _roots.push_back(std::move(object));
}

std::unique_ptr<GameObject> Scene::ReleaseRoot(GameObject& object) {
    auto it = std::find_if(_roots.begin(), _roots.end(), [&](auto& r) { return r.get() == &object; });
    if (it == _roots.end()) return nullptr;
    auto owned = std::move(*it);
    _roots.erase(it);
    return owned;
}

SceneManager::SceneManager()
    : _active(std::make_unique<Scene>("")), _persistent(std::make_unique<Scene>("DontDestroyOnLoad")) {}

SceneManager::~SceneManager() = default;

void SceneManager::LoadScene(std::string name) {
    // The history takes a copy first, because the next line moves the name away.
    _loadHistory.push_back(name);
    _pendingLoad = std::move(name);
}

void SceneManager::DontDestroyOnLoad(GameObject& object) {
    GameObject* root = &object;
    if (root->Parent()) {
        Log::Warning("Only root objects survive scene loads; keeping the root of " + object.Path());
        while (root->Parent()) root = root->Parent();
    }
    Scene* scene = root->GetScene();
    // A root without a scene, or already in the persistent one, stays where it is.
    if (!scene || scene == _persistent.get()) return;
    if (auto owned = scene->ReleaseRoot(*root)) _persistent->AdoptRoot(std::move(owned));
}

GameObject* SceneManager::Find(std::string_view path) const {
    if (auto* found = _active->Find(path)) return found;
    return _persistent->Find(path);
}

}  // namespace engine
