/*
 * Opens the real first scene and checks what it leaves running: one set of persistent managers
 * that survives later scene loads, and a flow that walks each evaluation type through its
 * sections. The scene starts its components on the first frame after it is opened, so the tests
 * step a frame before looking at the managers. The walk needs no further scenes, because it drives
 * GameManager directly and reads the progress from GlobalData.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/audio/audio_mixer.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "flow/game_manager.hpp"
#include "flow/persistent_managers.hpp"
#include "flow/section_order.hpp"
#include "model/global_data.hpp"
#include "scenes/interaction_sound_manager.hpp"
#include "support/content_scene_fixture.hpp"

namespace {

using engine::LogLevel;
using semilla::EvaluationType;
using semilla::GlobalData;
using semilla::Sections;

TEST(SceneContentTest, TheFirstSceneAndTheVideoSceneBuildWithoutProblems) {
    engine::SceneLoader loader(SEMILLA_CONTENT_DIR);
    for (const char* scene : {"Boot", "VideoScene"}) {
        engine::ContentIssues issues;
        loader.CheckScene(scene, issues);
        // Every issue becomes its own failure, so one run lists all the problems of both scenes.
        for (const auto& issue : issues) ADD_FAILURE() << issue.ToString();
    }
}

class BootSceneTest : public scenes_test::ContentSceneTest {};

TEST_F(BootSceneTest, TheFirstSceneStartsTheManagersThatOutliveEverySceneLoad) {
    Open("Boot");
    StepFrames(1);
    EXPECT_EQ(Loads(), (std::vector<std::string>{"Boot", "Login"})) << "no stored session: the sign-in screen";
    EXPECT_TRUE(GetPlatform().KeepAwake());
    EXPECT_FALSE(Logged().Contains(LogLevel::Error, "section order")) << "the three orders are playable";

    // These pointers are kept to compare with the instances after Boot has been loaded a second
    // time.
    semilla::GameManager* manager = semilla::GameManager::Instance();
    semilla::InteractionSoundManager* sounds = semilla::InteractionSoundManager::Instance();
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(sounds, nullptr);
    ASSERT_NE(semilla::PersistentManagers::Instance(), nullptr);
    EXPECT_EQ(&manager->GetGameObject(), GetEngine().Scenes().PersistentScene().Find("PersistentManagers"));

    // Opening another scene and then Boot again builds a second copy of the managers' root, which
    // must give way to the first one.
    Open("VideoScene");
    Open("Boot");
    StepFrames(1);
    EXPECT_EQ(semilla::GameManager::Instance(), manager) << "the second copy of the root destroys itself";
    EXPECT_EQ(semilla::InteractionSoundManager::Instance(), sounds);
    EXPECT_EQ(GetEngine().Scenes().PersistentScene().Roots().size(), 1u);
    EXPECT_EQ(ActiveScene().Find("PersistentManagers"), nullptr);

    sounds->PlayCowBellSound();
    sounds->PlayInteractionSound();
    // Each sound that really plays takes one voice, so a sound without a clip would leave the
    // count below 2.
    EXPECT_EQ(engine::AudioMixer::Get().VoiceCount(), 2u) << "both interface sounds are set";
}

TEST_F(BootSceneTest, EachEvaluationTypeWalksItsSectionOrder) {
    using S = Sections;
    struct Case {
        EvaluationType type;
        std::vector<Sections> order;
    };
    // The orders are not slices of one another: a complete evaluation has the oral communication
    // after the end of the verbal video, a verbal one has it before.
    const Case cases[] = {
        {EvaluationType::Complete,
         {S::StartVideo, S::BW_WriteName, S::Verbal_Market, S::Verbal_UnderSea, S::BW_Syllable_Segmentation,
          S::Verbal_Space, S::EndVerbalVideo, S::BW_Oral_Communication, S::Math_Market, S::BW_Patterns,
          S::BW_Seriation, S::Math_UnderSea, S::BW_Arithmetic, S::Math_Space, S::EndTest}},
        {EvaluationType::Verbal,
         {S::StartVideo, S::BW_WriteName, S::Verbal_Market, S::Verbal_UnderSea, S::BW_Syllable_Segmentation,
          S::Verbal_Space, S::BW_Oral_Communication, S::EndVerbalVideo}},
        {EvaluationType::Math,
         {S::StartVideo, S::Math_Market, S::BW_Patterns, S::BW_Seriation, S::Math_UnderSea, S::BW_Arithmetic,
          S::Math_Space, S::EndTest}},
    };
    Open("Boot");
    StepFrames(1);
    // No session is stored, so one is put in by hand in place of signing in.
    GlobalData::Session = semilla::SessionData(7, "Eva", "eva@example.org", "morvel", "tok");
    semilla::GameManager& manager = *semilla::GameManager::Instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(engine::EnumName(c.type));
        manager.CreateNewEvaluation("K1", "2019-5-1", "Luz", "Escuela", "F", "K");
        manager.AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(c.type);
        std::vector<Sections> walked;
        // The limit of 20 ends the walk if the flow never reaches None; the longest order here has
        // 15 steps.
        while (GlobalData::CurrentSection != Sections::None && walked.size() < 20) {
            // The section is noted before its end is signalled, because that call moves
            // CurrentSection on.
            walked.push_back(GlobalData::CurrentSection);
            if (semilla::IsVideoStep(GlobalData::CurrentSection))
                manager.VideoHasEnded();
            else
                manager.CurrentSectionHasEnded();
        }
        EXPECT_EQ(walked, c.order);
        EXPECT_EQ(Loads().back(), "MainMenu");
    }
}

}  // namespace
