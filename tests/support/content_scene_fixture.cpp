#include "support/content_scene_fixture.hpp"

#include <filesystem>
#include <functional>

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/json_value.hpp"
#include "model/global_data.hpp"

namespace scenes_test {
namespace {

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

ContentSceneTest::ContentSceneTest() {
    ResetGlobals();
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

ContentSceneTest::~ContentSceneTest() {
    ResetGlobals();
    std::error_code ec;
    std::filesystem::remove_all(engine::KeyStore::DefaultFolder(), ec);
}

void ContentSceneTest::ResetGlobals() {
    semilla::GlobalData::Session.reset();
    semilla::GlobalData::ClearEvaluation();
}

void ContentSceneTest::Open(const std::string& scene) {
    GetEngine().Scenes().LoadScene(scene);
    StepFrames(1);
    EXPECT_EQ(ActiveScene().Name(), scene);
}

engine::GameObject* ContentSceneTest::Find(const std::string& path) {
    engine::GameObject* object = GetEngine().Scenes().Find(path);
    if (!object) ADD_FAILURE() << "no object " << path;
    return object;
}

void ContentSceneTest::SetField(engine::Component& component, const std::string& field, std::string_view json) {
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

}  // namespace scenes_test
