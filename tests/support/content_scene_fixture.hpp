#pragma once

// A headless engine that opens the first scene and the video scene from the app's own
// content folder (requests for any other scene are refused), with helpers to reach
// objects of the running scenes and to set component fields the way scene data does
// (references resolve at once, assets load through the loader's cache).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/registry.hpp"
#include "engine/scene_data/asset_cache.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "support/headless_fixture.hpp"

namespace scenes_test {

class ContentSceneTest : public testing_support::HeadlessTest {
protected:
    ContentSceneTest();
    ~ContentSceneTest() override;

    // Requests the scene and steps the frame that loads it (its behaviours have awoken,
    // none has started yet).
    void Open(const std::string& scene);

    // An object of the running scenes by path; a test failure (and null) when missing.
    engine::GameObject* Find(const std::string& path);
    template <class T>
    T* ComponentAt(const std::string& path) {
        engine::GameObject* object = Find(path);
        T* component = object ? object->GetComponent<T>() : nullptr;
        if (object && !component) ADD_FAILURE() << path << " has no component of the expected type";
        return component;
    }

    // Sets a registered field from JSON text, as a scene file would.
    void SetField(engine::Component& component, const std::string& field, std::string_view json);

    template <class A>
    std::shared_ptr<A> Asset(const std::string& contentPath) {
        std::string error;
        auto asset = _loader.Assets().Load<A>(contentPath, error);
        if (!asset) ADD_FAILURE() << contentPath << ": " << error;
        return asset;
    }

    const std::vector<std::string>& Loads() { return GetEngine().Scenes().LoadHistory(); }

    static void ResetGlobals();

private:
    engine::SceneLoader _loader{SEMILLA_CONTENT_DIR};
};

}  // namespace scenes_test
