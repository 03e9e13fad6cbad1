#include "support/content_scene_fixture.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"

namespace scenes_test {

ContentSceneTest::ContentSceneTest() {
    // Only the scenes under test open, so that the flow's requests for the others stay
    // plain requests whatever other scenes the content holds.
    GetEngine().Scenes().SetSource([this](const std::string& name) -> std::unique_ptr<engine::Scene> {
        if (name != "Boot" && name != "VideoScene") {
            engine::Log::Info("Scene \"" + name + "\" is not opened in these tests");
            return nullptr;
        }
        return _loader.Load(name);
    });
}

void ContentSceneTest::Open(const std::string& scene) {
    GetEngine().Scenes().LoadScene(scene);
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), scene);
}

void ContentSceneTest::SetField(engine::Component& component, const std::string& field, std::string_view json) {
    testing_support::SetFieldFromJson(component, field, json, _loader.Assets());
}

}  // namespace scenes_test
