#pragma once

// The persistent manager root as the first scene builds it (SqlConnection, DBHandler,
// GameManager, PersistentManagers, wired through their scene-data fields), on a headless
// engine whose scene source builds an empty scene for any name. Shared by the core and
// storage tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/engine.hpp"
#include "engine/core/registry.hpp"
#include "engine/io/key_store.hpp"
#include "engine/io/sql.hpp"
#include "flow/game_manager.hpp"
#include "flow/persistent_managers.hpp"
#include "model/global_data.hpp"
#include "storage/db_handler.hpp"
#include "support/headless_fixture.hpp"

namespace core_testing {

// Resolves object paths at once, as the scene builder does once the scene is complete.
class ImmediateFieldContext : public engine::FieldContext {
public:
    void DeferReference(const std::string& path,
                        std::function<bool(engine::GameObject&, std::string&)> assign) override {
        engine::GameObject* target = engine::Engine::Instance().Scenes().Find(path);
        std::string why = "no object " + path;
        if (!target || !assign(*target, why)) ADD_FAILURE() << "reference " << path << ": " << why;
    }
    std::shared_ptr<void> LoadAsset(std::type_index, const std::string&, std::string& error) override {
        error = "no assets in these tests";
        return nullptr;
    }
};

// Sets a registered field the way scene data does.
inline void SetField(engine::Component& component, const std::string& field, const engine::Value& value) {
    const engine::ComponentType* type = engine::ComponentRegistry::Get().Find(std::type_index(typeid(component)));
    ASSERT_NE(type, nullptr);
    const engine::FieldInfo* info = type->FindField(field);
    ASSERT_NE(info, nullptr) << type->name << " has no field " << field;
    ImmediateFieldContext context;
    std::string error;
    ASSERT_TRUE(info->decode(component, value, context, error)) << field << ": " << error;
}

// A list of section names as scene data writes it.
inline engine::Value SectionList(std::initializer_list<const char*> names) {
    engine::Value::Array list;
    for (const char* name : names) list.emplace_back(name);
    return engine::Value(std::move(list));
}

class PersistentRootTest : public testing_support::HeadlessTest {
protected:
    static constexpr const char* k_RootName = "PersistentManagers";

    PersistentRootTest() {
        ResetGlobals();
        GetEngine().Scenes().SetSource([](const std::string& name) { return std::make_unique<engine::Scene>(name); });
    }
    ~PersistentRootTest() override {
        ResetGlobals();
        std::error_code ec;
        std::filesystem::remove_all(engine::KeyStore::DefaultFolder(), ec);
    }

    void SetUp() override { BuildRoot(); }

    // Builds the root; `configure` may set GameManager fields before the components awake.
    engine::GameObject& BuildRoot(const std::function<void(semilla::GameManager&)>& configure = {}) {
        GetEngine().BeginDeferAwake();
        engine::GameObject& root = CreateObject(k_RootName);
        root.AddComponent<semilla::PersistentManagers>();
        auto& connection = root.AddComponent<engine::SqlConnection>();
        auto& db = root.AddComponent<semilla::DBHandler>();
        auto& manager = root.AddComponent<semilla::GameManager>();
        SetField(connection, "_databaseName", "semilla.db");
        SetField(db, "_dbManager", k_RootName);
        SetField(manager, "_dbHandler", k_RootName);
        if (configure) configure(manager);
        GetEngine().EndDeferAwake();
        _root = &root;
        _connection = &connection;
        _db = &db;
        _manager = &manager;
        return root;
    }

    semilla::GameManager& Manager() { return *_manager; }
    semilla::DBHandler& Db() { return *_db; }
    engine::SqlConnection& Connection() { return *_connection; }
    engine::GameObject& Root() { return *_root; }
    // The open database with its tables in place, as after any DBHandler operation.
    engine::SqlDatabase& Sql() {
        _db->CheckIfSessionIsSaved();
        return *_connection->Database();
    }

    const std::vector<std::string>& Loads() { return GetEngine().Scenes().LoadHistory(); }
    std::string LastLoad() { return Loads().empty() ? std::string() : Loads().back(); }

    // A signed-in evaluator, as after a successful sign-in.
    void SignIn(int userId = 7) { semilla::GlobalData::Session = semilla::SessionData(userId, "Eva", "eva@example.org", "morvel", "tok"); }

    static void ResetGlobals() {
        semilla::GlobalData::Session.reset();
        semilla::GlobalData::ClearEvaluation();
    }

private:
    engine::GameObject* _root = nullptr;
    engine::SqlConnection* _connection = nullptr;
    semilla::DBHandler* _db = nullptr;
    semilla::GameManager* _manager = nullptr;
};

}  // namespace core_testing
