/*
 * Builds a scratch content folder from the fixture scenes, a boot scene and generated tone clips,
 * and points the engine's scene source at a loader that reads it. The constructor does all this
 * before a test body runs, so Open only has to request a scene and step one frame. SetField and
 * Clip both use the loader's asset cache, which lets tests compare a clip with the one a scene
 * holds.
 */
#include "activities/activity_fixture.hpp"

#include <algorithm>
#include <filesystem>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
#include "engine/core/log.hpp"
#include "engine/scene_data/asset_cache.hpp"
#include "flow/game_manager.hpp"
#include "model/global_data.hpp"
#include "support/audio_test_clips.hpp"

namespace activities_test {
namespace {

using semilla::GlobalData;
using semilla::Sections;

// A quiet constant tone of `seconds`.
void WriteClip(const std::filesystem::path& path, float seconds) {
    constexpr int k_Rate = 16000;
    const engine::OggVorbisWriteResult written =
        engine::WriteOggVorbis(path.string(), audio_test::ConstantClip(seconds, 0.1f, k_Rate), 0.1f);
    if (!written.ok) ADD_FAILURE() << path << ": " << written.error;
}

}  // namespace

std::pair<std::string, std::string> Texts(const semilla::Answer& answer) {
    return {answer.answer, answer.answer_detail};
}

// The members initialise in declaration order: the folder exists first, then its path as text,
// then the loader that reads from that path.
ActivityTest::ActivityTest() : _contentDir(_content.Str()), _loader(_contentDir) {
    GetPlatform().SetScreenSize({1600, 1000});
    WriteContent();
    GetEngine().Scenes().SetSource([this](const std::string& name) -> std::unique_ptr<engine::Scene> {
        // The list is searched on each request, so a later OnlyOpen takes effect although the
        // source is installed here. A refused name gives no scene, and the active one stays.
        if (std::find(_openable.begin(), _openable.end(), name) == _openable.end()) {
            engine::Log::Info("Scene \"" + name + "\" is not opened in these tests");
            return nullptr;
        }
        return _loader.Load(name);
    });
}

void ActivityTest::WriteContent() const {
    // The fixtures are found beside this source file through its compile-time path.
    const std::filesystem::path fixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    std::filesystem::copy(fixtures / "scenes", _content / "scenes", std::filesystem::copy_options::recursive);
    testing_support::WriteBootScene(_content.Path(), "audio/tap.ogg", "audio/bell.ogg");
    std::filesystem::create_directories(_content / "audio");
    std::vector<TestClip> clips = {k_FirstInstruction, k_SecondInstruction, {"audio/drum.ogg", 0.1f},
                                   {"audio/tap.ogg", 0.1f}, {"audio/bell.ogg", 0.1f}};
    clips.insert(clips.end(), std::begin(k_Words), std::end(k_Words));
    for (const TestClip& clip : clips) WriteClip(_content / clip.path, clip.seconds);
}

void ActivityTest::Open(const std::string& scene) {
    GetEngine().Scenes().LoadScene(scene);
    StepFrames(1);
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_EQ(ActiveScene().Name(), scene);
}

void ActivityTest::ResumeFromTheDatabase() {
    // Clearing the memory first makes the lookup depend on what was really stored.
    GlobalData::ClearEvaluation();
    const auto [found, row] = Manager().CheckCodeForUnfinishedTest(k_ChildCode);
    ASSERT_TRUE(found) << "the evaluation is not waiting to be continued";
    Manager().RestartUnfinishedEvaluation(row);
    StepFrames(1);
}

void ActivityTest::SetField(engine::Component& component, const std::string& field, std::string_view json) {
    testing_support::SetFieldFromJson(component, field, json, _loader.Assets());
}

std::shared_ptr<engine::AudioClip> ActivityTest::Clip(const TestClip& clip) {
    std::string error;
    auto loaded = _loader.Assets().Load<engine::AudioClip>(clip.path, error);
    if (!loaded) ADD_FAILURE() << clip.path << ": " << error;
    return loaded;
}

std::vector<semilla::Answer> ActivityTest::LiveAnswers(Sections section) {
    if (!GlobalData::CurrentEvaluation) {
        // ASSERT macros need a void function, so the failure is added by hand and an empty list
        // returned.
        ADD_FAILURE() << "no evaluation is running";
        return {};
    }
    return GlobalData::CurrentEvaluation->Assessment.ListOf(section)->Answers;
}

}  // namespace activities_test
