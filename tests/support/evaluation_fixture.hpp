#pragma once

// A headless engine that plays scenes inside a real evaluation: the first scene "Boot" holds
// the real persistent managers (database, GameManager, interaction sounds), an evaluator is
// signed in, an evaluation is created (its row is inserted) and walked through the real flow,
// and answers are read back from the database file itself. The process-wide hand-over values
// are cleared around each test, and the key folder is removed after it.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/answer.hpp"
#include "model/sections.hpp"
#include "support/headless_fixture.hpp"

namespace engine {
class AssetCache;
class Component;
}  // namespace engine

namespace semilla {
class GameManager;
}  // namespace semilla

namespace testing_support {

// Writes the first scene, content/scenes/Boot.json, below `contentDir`: the persistent
// managers, with the interaction sound manager's tap and cow-bell clips.
void WriteBootScene(const std::filesystem::path& contentDir, const std::string& tapClip,
                    const std::string& bellClip);

// Sets a registered field of `component` from JSON text, as a scene file would: references
// resolve at once in the running scenes and assets load through `assets`.
void SetFieldFromJson(engine::Component& component, const std::string& field, std::string_view json,
                      engine::AssetCache& assets);

class EvaluationTest : public HeadlessTest {
protected:
    // The child whose evaluation is started.
    static constexpr const char* k_ChildCode = "K7";

    EvaluationTest();
    ~EvaluationTest() override;

    // Opens the first scene, signs an evaluator in and starts an evaluation of the type (its
    // row is inserted), then walks the flow until `section` is the current one.
    void StartEvaluationAt(semilla::EvaluationType type, semilla::Sections section);
    // Ends the sections of the flow, as each would (a video step by its video's end), until
    // `section` is the current one.
    void WalkTo(semilla::Sections section);
    semilla::GameManager& Manager();

    // An object of the running scenes by path; a test failure (and null) when missing.
    engine::GameObject* Find(const std::string& path);
    template <class T>
    T* ComponentAt(const std::string& path) {
        engine::GameObject* object = Find(path);
        T* component = object ? object->GetComponent<T>() : nullptr;
        if (object && !component) ADD_FAILURE() << path << " has no component of the expected type";
        return component;
    }
    // The object at `path` is shown (active with its parents).
    bool Shown(const std::string& path);
    // Clicks a button as a finger would, through the UI (a test failure when it cannot be clicked).
    void Press(const std::string& path);

    // Steps frames until `done` holds, for at most `seconds`; whether it came to hold.
    bool StepUntil(const std::function<bool()>& done, double seconds);

    // The answers of a section as the database file holds them now.
    std::vector<semilla::Answer> StoredAnswers(semilla::Sections section);
    std::int64_t RowId() const { return _rowId; }

private:
    std::int64_t _rowId = 0;
};

}  // namespace testing_support
