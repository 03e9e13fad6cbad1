#pragma once

// A headless evaluation that opens the first scene and the video scene from the app's own
// content folder (requests for any other scene are refused), with a helper to set component
// fields the way scene data does (references resolve at once, assets load through the
// loader's cache).

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "engine/scene_data/asset_cache.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "support/evaluation_fixture.hpp"

namespace scenes_test {

class ContentSceneTest : public testing_support::EvaluationTest {
protected:
    ContentSceneTest();

    // Requests the scene and steps the frame that loads it (its behaviours have awoken,
    // none has started yet).
    void Open(const std::string& scene);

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

private:
    engine::SceneLoader _loader{SEMILLA_CONTENT_DIR};
};

}  // namespace scenes_test
