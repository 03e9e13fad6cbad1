#include "activities/activity_fixture.hpp"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/audio/audio_clip.hpp"
#include "engine/audio/ogg_vorbis_encoder.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/io/json_value.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/sql.hpp"
#include "engine/scene_data/asset_cache.hpp"
#include "engine/ui/ui_driver.hpp"
#include "flow/game_manager.hpp"
#include "flow/section_order.hpp"
#include "model/assessments_storage.hpp"
#include "model/global_data.hpp"
#include "support/audio_test_clips.hpp"

namespace activities_test {
namespace {

using semilla::GlobalData;
using semilla::Sections;

constexpr const char* k_ChildCode = "K7";

void ResetGlobals() {
    GlobalData::Session.reset();
    GlobalData::ClearEvaluation();
}

// A quiet constant tone of `seconds`.
void WriteClip(const std::filesystem::path& path, float seconds) {
    constexpr int k_Rate = 16000;
    const engine::OggVorbisWriteResult written =
        engine::WriteOggVorbis(path.string(), audio_test::ConstantClip(seconds, 0.1f, k_Rate), 0.1f);
    if (!written.ok) ADD_FAILURE() << path << ": " << written.error;
}

// Resolves object paths at once in the running scenes and loads assets through the loader.
class ImmediateContext : public engine::FieldContext {
public:
    explicit ImmediateContext(engine::AssetCache& assets) : _assets(assets) {}

    void DeferReference(const std::string& path,
                        std::function<bool(engine::GameObject&, std::string&)> assign) override {
        engine::GameObject* target = engine::Engine::Instance().Scenes().Find(path);
        std::string why = "no object " + path;
        if (!target || !assign(*target, why)) ADD_FAILURE() << "reference " << path << ": " << why;
    }
    std::shared_ptr<void> LoadAsset(std::type_index type, const std::string& path, std::string& error) override {
        return _assets.Load(type, path, error);
    }

private:
    engine::AssetCache& _assets;
};

}  // namespace

std::pair<std::string, std::string> Texts(const semilla::Answer& answer) {
    return {answer.answer, answer.answer_detail};
}

ActivityTest::ActivityTest() : _contentDir(_content.Str()), _loader(_contentDir) {
    ResetGlobals();
    GetPlatform().SetScreenSize({1600, 1000});
    WriteContent();
    GetEngine().Scenes().SetSource([this](const std::string& name) -> std::unique_ptr<engine::Scene> {
        if (std::find(_openable.begin(), _openable.end(), name) == _openable.end()) {
            engine::Log::Info("Scene \"" + name + "\" is not opened in these tests");
            return nullptr;
        }
        return _loader.Load(name);
    });
}

ActivityTest::~ActivityTest() {
    ResetGlobals();
    std::error_code ec;
    std::filesystem::remove_all(engine::KeyStore::DefaultFolder(), ec);
}

void ActivityTest::WriteContent() const {
    const std::filesystem::path fixtures = std::filesystem::path(__FILE__).parent_path() / "fixtures";
    std::filesystem::copy(fixtures / "scenes", _content / "scenes", std::filesystem::copy_options::recursive);
    std::filesystem::create_directories(_content / "audio");
    std::vector<TestClip> clips = {k_FirstInstruction, k_SecondInstruction, {"audio/drum.ogg", 0.1f},
                                   {"audio/tap.ogg", 0.1f}, {"audio/bell.ogg", 0.1f}};
    clips.insert(clips.end(), std::begin(k_Words), std::end(k_Words));
    for (const TestClip& clip : clips) WriteClip(_content / clip.path, clip.seconds);
}

void ActivityTest::StartEvaluationAt(semilla::EvaluationType type, Sections section) {
    GetEngine().Scenes().LoadScene("Boot");
    StepFrames(2);  // loaded, then started (it asks for the sign-in screen, which stays closed)
    GlobalData::Session = semilla::SessionData(7, "Eva", "eva@example.org", "morvel", "tok");
    Manager().CreateNewEvaluation(k_ChildCode, "2019-5-1", "Luz", "Escuela", "Femenino", "Kinder");
    ASSERT_TRUE(Manager().AddEvaluationTypeToCurrentEvaluationAndStartEvaluation(type));
    _rowId = GlobalData::CurrentEvaluationRowID;
    for (int guard = 0; GlobalData::CurrentSection != section && guard < 20; ++guard) {
        if (semilla::IsVideoStep(GlobalData::CurrentSection))
            Manager().VideoHasEnded();
        else
            Manager().CurrentSectionHasEnded();
    }
    ASSERT_EQ(GlobalData::CurrentSection, section);
}

void ActivityTest::Open(const std::string& scene) {
    GetEngine().Scenes().LoadScene(scene);
    StepFrames(1);
    ASSERT_EQ(ActiveScene().Name(), scene);
}

void ActivityTest::ResumeFromTheDatabase() {
    GlobalData::ClearEvaluation();
    const auto [found, row] = Manager().CheckCodeForUnfinishedTest(k_ChildCode);
    ASSERT_TRUE(found) << "the evaluation is not waiting to be continued";
    Manager().RestartUnfinishedEvaluation(row);
    StepFrames(1);
}

semilla::GameManager& ActivityTest::Manager() {
    semilla::GameManager* manager = semilla::GameManager::Instance();
    EXPECT_NE(manager, nullptr) << "the first scene makes the GameManager";
    return *manager;
}

engine::GameObject* ActivityTest::Find(const std::string& path) {
    engine::GameObject* object = GetEngine().Scenes().Find(path);
    if (!object) ADD_FAILURE() << "no object " << path;
    return object;
}

bool ActivityTest::Shown(const std::string& path) {
    engine::GameObject* object = Find(path);
    return object && object->ActiveInHierarchy();
}

void ActivityTest::Press(const std::string& path) {
    const engine::UiActionResult result = engine::UiDriver::Press(path);
    EXPECT_TRUE(result) << path << ": " << result.problem;
}

void ActivityTest::SetField(engine::Component& component, const std::string& field, std::string_view json) {
    const engine::ComponentType* type = engine::ComponentRegistry::Get().Find(std::type_index(typeid(component)));
    ASSERT_NE(type, nullptr);
    const engine::FieldInfo* info = type->FindField(field);
    ASSERT_NE(info, nullptr) << type->name << " has no field " << field;
    std::string error;
    std::optional<engine::Value> value = engine::ParseJson(json, error);
    ASSERT_TRUE(value) << json << ": " << error;
    ImmediateContext context(_loader.Assets());
    ASSERT_TRUE(info->decode(component, *value, context, error)) << field << ": " << error;
}

std::shared_ptr<engine::AudioClip> ActivityTest::Clip(const TestClip& clip) {
    std::string error;
    auto loaded = _loader.Assets().Load<engine::AudioClip>(clip.path, error);
    if (!loaded) ADD_FAILURE() << clip.path << ": " << error;
    return loaded;
}

bool ActivityTest::StepUntil(const std::function<bool()>& done, double seconds) {
    for (double waited = 0; !done(); waited += k_Step) {
        if (waited > seconds) return false;
        StepFrames(1);
    }
    return true;
}

std::vector<semilla::Answer> ActivityTest::StoredAnswers(Sections section) {
    auto database = engine::SqlDatabase::Open((DataDir() / "semilla.db").string());
    if (!database) {
        ADD_FAILURE() << "the database cannot be opened";
        return {};
    }
    auto rows = database->Query("SELECT assessment FROM EvaluationsData WHERE id = ?", {engine::SqlValue(_rowId)});
    if (!rows || rows->size() != 1) {
        ADD_FAILURE() << "the evaluation's row cannot be read";
        return {};
    }
    std::string text;
    engine::detail::FromSqlValue(*rows->front().Find("assessment"), text);
    std::string error;
    std::optional<semilla::AssessmentsStorage> storage = semilla::AssessmentsStorage::FromStoredText(text, error);
    if (!storage) {
        ADD_FAILURE() << "the stored assessment cannot be read: " << error;
        return {};
    }
    return storage->ListOf(section)->Answers;
}

std::vector<semilla::Answer> ActivityTest::LiveAnswers(Sections section) {
    if (!GlobalData::CurrentEvaluation) {
        ADD_FAILURE() << "no evaluation is running";
        return {};
    }
    return GlobalData::CurrentEvaluation->Assessment.ListOf(section)->Answers;
}

}  // namespace activities_test
