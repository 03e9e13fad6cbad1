/*
 * Runs the engine's content check over a generated Worlds scene and compares the messages it
 * gives. SetUp writes the scene to disk through the fixture and parses it back into `_scene`; a
 * test edits that JSON in memory, and Check writes it over the scene file before running the check
 * on the content folder. The first test expects no reports for the untouched scene, which is the
 * baseline of the second: there each case starts from the whole scene, breaks it and must yield
 * exactly the listed messages.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/scene_data/content_check.hpp"
#include "support/worlds_fixture.hpp"

namespace {

using Json = nlohmann::ordered_json;
using semilla::Sections;
using worlds_test::QuestionSpec;

// The path expected of the issues in every case, even where the broken value lies in a question's
// template: the check reports from the list that names the question.
constexpr const char* k_SpawnerPath = "objects/Spawner/components/QuestionSpawner";

// The content check of a Worlds scene that holds every item of the six worlds, one of
// them with options that present themselves; each case breaks it in one place.
class WorldsContentCheckTest : public worlds_test::WorldsTest {
protected:
    void SetUp() override {
        std::vector<QuestionSpec> questions;
        for (Sections world : {Sections::Verbal_Market, Sections::Verbal_UnderSea, Sections::Verbal_Space,
                               Sections::Math_Market, Sections::Math_UnderSea, Sections::Math_Space})
            for (QuestionSpec question : worlds_test::WholeSection(world)) {
                // Makes this the one question whose options are QuestionOptionWithPresentation
                // components, which the case that erases `_audioClip` needs. The loop variable is
                // a copy, so the change goes into the scene only through the push_back below.
                if (world == Sections::Verbal_UnderSea && question.number == 4) {
                    question.kind = worlds_test::OptionKind::Presenting;
                    question.presents = true;
                }
                questions.push_back(question);
            }
        WriteWorldsScene({questions});
        std::ifstream in(ScenePath());
        _scene = Json::parse(in);
    }

    std::filesystem::path ScenePath() const { return std::filesystem::path(ContentDir()) / "scenes/Worlds.json"; }

    // Returns a reference into `_scene`, so an edit made through it reaches the file at the next
    // Check. It relies on the spawner being the first component of its object.
    Json& Spawner() {
        for (Json& object : _scene["objects"])
            if (object["name"] == "Spawner") return object["components"][0];
        throw std::runtime_error("no spawner");
    }
    Json& Template(const std::string& name) {
        for (Json& description : _scene["templates"])
            if (description["name"] == name) return description;
        throw std::runtime_error("no template " + name);
    }
    // Matches the type exactly and throws when there is none, so a case that names a wrong
    // component stops the test instead of leaving the scene unbroken.
    static Json& Component(Json& object, const std::string& type) {
        for (Json& component : object["components"])
            if (component["type"] == type) return component;
        throw std::runtime_error("no component " + type);
    }
    static Json& Child(Json& object, const std::string& name) {
        for (Json& child : object["children"])
            if (child["name"] == name) return child;
        throw std::runtime_error("no child " + name);
    }

    // What is reported of the Worlds scene (the stand-in Boot scene names scenes this folder lacks).
    std::vector<engine::ContentIssue> Check() {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the check reads it.
        std::ofstream(ScenePath()) << _scene.dump(2);
        std::vector<engine::ContentIssue> issues = engine::ContentCheck(ContentDir()).Run();
        std::erase_if(issues, [](const engine::ContentIssue& issue) { return issue.file.ends_with("/scenes/Boot.json"); });
        return issues;
    }

    Json _scene;
};

TEST_F(WorldsContentCheckTest, AWholeSceneHasNothingToReport) {
    // Adds one failure per issue, so a failing run prints all the reports and not just the first.
    for (const engine::ContentIssue& issue : Check()) ADD_FAILURE() << issue.ToString();
}

TEST_F(WorldsContentCheckTest, EachBrokenInvariantIsReportedAtTheSpawner) {
    struct Case {
        const char* what;
        // Looks its target up when called, so it acts on the `_scene` restored just before and
        // holds no reference into an earlier one.
        std::function<void()> breakIt;
        std::vector<std::string> expected;
    };
    // List indexes in the messages count from 0 and items from 1, so `_mathMarketQuestions[4]` is
    // Q_Math_Market_5. The first case erases index 7, the last of eight: the questions left keep
    // their places and only the length is reported.
    const Case cases[] = {
        {"a list shorter than its section",
         [this] { Spawner()["_verbalMarketQuestions"].erase(7); },
         {"_verbalMarketQuestions holds 7 questions; Verbal_Market has 8 items"}},
        {"two questions out of their places",
         [this] { std::swap(Spawner()["_mathSpaceQuestions"][0], Spawner()["_mathSpaceQuestions"][1]); },
         {"_mathSpaceQuestions[0] (\"Q_Math_Space_2\") is numbered 2 but stands for item 1",
          "_mathSpaceQuestions[1] (\"Q_Math_Space_1\") is numbered 1 but stands for item 2"}},
        {"a question saved under another section",
         [this] { Component(Template("Q_Verbal_UnderSea_2"), "Question")["_mySection"] = "Math_Market"; },
         {"_verbalUnderSeaQuestions[1] (\"Q_Verbal_UnderSea_2\") saves its answer under Math_Market instead of "
          "Verbal_UnderSea"}},
        {"a correct answer that is no option",
         [this] {
             // The braces make the JSON array [2, 4]. Only 4 is reported, so the check judges each
             // listed answer by itself.
             Component(Template("Q_Math_Market_5"), "Question")["_correctAnswers"] = {2, 4};
         },
         {"_mathMarketQuestions[4] (\"Q_Math_Market_5\"): its correct answer 4 is not one of its option numbers"}},
        {"no correct answer",
         [this] { Component(Template("Q_Math_Market_6"), "Question")["_correctAnswers"] = Json::array(); },
         {"_mathMarketQuestions[5] (\"Q_Math_Market_6\"): it has no correct answer"}},
        {"two options with one number",
         [this] { Component(Child(Template("Q_Math_UnderSea_3"), "Option3"), "QuestionOption")["OptionNumber"] = 2; },
         {"_mathUnderSeaQuestions[2] (\"Q_Math_UnderSea_3\"): option 2 is numbered like an earlier option"}},
        {"an option without a collider",
         [this] {
             // The component is erased by its index, which depends on the order in which the scene
             // lists an option's components.
             Json& components = Child(Template("Q_Verbal_Space_8"), "Option1")["components"];
             components.erase(1);  // the BoxCollider2D
         },
         {"_verbalSpaceQuestions[7] (\"Q_Verbal_Space_8\"): option 1 has no collider to be touched"}},
        {"an instruction without a clip",
         [this] { Component(Template("Q_Verbal_Market_3"), "AudioSource").erase("_clip"); },
         {"_verbalMarketQuestions[2] (\"Q_Verbal_Market_3\"): its instruction source has no clip"}},
        {"an option that presents itself without a clip",
         [this] {
             Component(Child(Template("Q_Verbal_UnderSea_4"), "Option3"), "QuestionOptionWithPresentation")
                 .erase("_audioClip");
         },
         {"_verbalUnderSeaQuestions[3] (\"Q_Verbal_UnderSea_4\"): option 3 presents itself but has no clip "
          "(_audioClip)"}},
        {"no drawing to measure",
         [this] { Component(Template("Q_Math_Space_12"), "Question").erase("_visualBounds"); },
         {"_mathSpaceQuestions[11] (\"Q_Math_Space_12\"): it has no drawing (_visualBounds) to take its width from"}},
        {"a list entry that is not a question",
         [this] { Spawner()["_mathUnderSeaQuestions"][18] = "MarketAvatar"; },
         {"_mathUnderSeaQuestions[18] (\"MarketAvatar\") has no Question"}},
    };
    // A full copy, restored before each case so that the breakages don't add up.
    const Json whole = _scene;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        _scene = whole;
        c.breakIt();
        const std::vector<engine::ContentIssue> issues = Check();
        std::vector<std::string> messages;
        for (const engine::ContentIssue& issue : issues) {
            messages.push_back(issue.message);
            EXPECT_EQ(issue.path, k_SpawnerPath);
            EXPECT_NE(issue.file.find("scenes/Worlds.json"), std::string::npos);
        }
        // Compares the whole lists, so a missing report, an extra one or another order fails. The
        // swapped questions, for example, must give two messages, index 0 before index 1.
        EXPECT_EQ(messages, c.expected);
    }
}

}  // namespace
