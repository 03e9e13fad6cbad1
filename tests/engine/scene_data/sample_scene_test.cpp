#include <gtest/gtest.h>

#include "engine/audio/audio_source.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "support/headless_fixture.hpp"

namespace {

// The sample scene as the app opens it: it loads cleanly, and a tap on its button runs
// the calls the scene binds to it.
class SampleSceneTest : public testing_support::HeadlessTest {};

TEST_F(SampleSceneTest, TheButtonPlaysTheTapSound) {
    engine::SceneLoader loader(SEMILLA_CONTENT_DIR);
    GetEngine().Scenes().SetSource(loader.Source());
    GetEngine().Scenes().LoadScene("Sample");
    StepFrames(1);
    ASSERT_EQ(ActiveScene().Name(), "Sample");
    EXPECT_EQ(Logged().Count(engine::LogLevel::Error), 0);

    auto* speaker = GetEngine().Scenes().Find("Speaker")->GetComponent<engine::AudioSource>();
    ASSERT_NE(speaker, nullptr);
    EXPECT_FALSE(speaker->IsPlaying());
    // The button sits at the bottom centre of the 1920x1080 screen.
    Tap({960, 150});
    EXPECT_TRUE(speaker->IsPlaying());
    EXPECT_EQ(Logged().Count(engine::LogLevel::Error), 0);
}

}  // namespace
