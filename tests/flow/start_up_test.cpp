#include <gtest/gtest.h>

#include "engine/scene_data/scene_loader.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"
#include "support/headless_fixture.hpp"

namespace {

// The app's first scene as the scene designer wrote it: its section orders must pass the
// start-up check, and start-up must go on to the sign-in screen on a fresh device.
class BootSceneTest : public testing_support::HeadlessTest {
protected:
    ~BootSceneTest() override {
        semilla::GlobalData::Session.reset();
        semilla::GlobalData::ClearEvaluation();
    }
    engine::SceneLoader loader{SEMILLA_CONTENT_DIR};
};

TEST_F(BootSceneTest, OrdersOfTheFirstScenePassTheStartUpCheck) {
    GetEngine().Scenes().SetSource(loader.Source());
    GetEngine().Scenes().LoadScene("Boot");
    StepFrames(2);
    ASSERT_NE(semilla::GameManager::Instance(), nullptr);
    for (const auto& entry : Logged().Entries()) EXPECT_EQ(entry.message.find("is rejected"), std::string::npos) << entry.message;
    const auto& loads = GetEngine().Scenes().LoadHistory();
    ASSERT_GE(loads.size(), 2u);
    EXPECT_EQ(loads[1], "Login");
}

}  // namespace
