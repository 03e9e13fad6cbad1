/*
 * Builds scenes and template files as JSON in a content folder, loads them through a SceneLoader,
 * and checks the template handles, their prototypes and the objects copied from them. The usual
 * path is to write the content, make the loader, open a scene, and then take the handle from the
 * Spawner's probe. That probe's fields and counters show what was loaded and which callbacks ran.
 * The tests for loops and overlong chains open no scene; they read the issues that the loader
 * reports.
 */
#include <gtest/gtest.h>

#include "engine/core/engine.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "engine/scene_data/template.hpp"
#include "probe.hpp"
#include "support/content_folder.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::GameObject;
using engine::Template;
using scene_data_test::Probe;

// A spawner whose template "Star" has a child "Glow"; the root's probe refers to the
// child and to the root itself.
constexpr const char* k_SpawnerScene = R"({
  "objects": [{"name": "Spawner", "components": [{"type": "Probe", "_spawn": "Star"}]}],
  "templates": [{"name": "Star", "scale": [2, 2],
                 "components": [{"type": "Probe", "_count": 3, "_peer": "Glow", "_target": "."}],
                 "children": [{"name": "Glow", "position": [1, 0], "components": [{"type": "Probe"}]}]}]})";

class TemplateTest : public testing_support::HeadlessTest {
protected:
    // The scenes refer to the component type "Probe" by name, so it is registered before a test
    // body can load one.
    TemplateTest() { scene_data_test::RegisterProbe(); }
    // Makes the loader the engine's scene source, asks for the scene and runs one frame, so
    // callers look for objects after that frame. A second call replaces the scene opened before.
    void Open(engine::SceneLoader& loader, const std::string& name) {
        GetEngine().Scenes().SetSource(loader.Source());
        GetEngine().Scenes().LoadScene(name);
        StepFrames(1);
    }
    // Returns the handle by value, so a test can keep it after the Spawner is gone. Without a
    // Spawner the result is an unset Template; a Spawner that exists must have a Probe, as that
    // pointer is not checked.
    Template SpawnerTemplate() {
        GameObject* spawner = GetEngine().Scenes().Find("Spawner");
        return spawner ? spawner->GetComponent<Probe>()->_spawn : Template();
    }
    static Probe& RootProbe(const GameObject& object) { return *object.GetComponent<Probe>(); }
    // The object needs a child still named "Glow" with a Probe on it; after renaming the child,
    // this lookup no longer finds it.
    static Probe& GlowProbe(const GameObject& object) { return *object.FindChild("Glow")->GetComponent<Probe>(); }

    scene_data_test::ContentFolder content;
};

TEST_F(TemplateTest, CopiesAreIndependentAndTheTemplateStaysUnchanged) {
    content.WriteScene("Spawn", k_SpawnerScene);
    engine::SceneLoader loader(content.Dir());
    Open(loader, "Spawn");
    Template star = SpawnerTemplate();
    ASSERT_TRUE(star);
    EXPECT_EQ(star.Name(), "Star");

    // The prototype can be read, its references point into it, and it never awakes.
    const GameObject& prototype = star.Prototype();
    EXPECT_EQ(RootProbe(prototype)._count, 3);
    EXPECT_EQ(RootProbe(prototype)._peer.Get(), &GlowProbe(prototype));
    EXPECT_FALSE(prototype.ActiveInHierarchy());

    GameObject& first = star.Instantiate({5, 0});
    GameObject* parent = GetEngine().Scenes().Find("Spawner");
    GameObject& second = star.Instantiate({-5, 1}, parent);
    EXPECT_EQ(first.Position(), (engine::Vec2{5, 0}));
    // Glow is at x 1 under a root scaled by 2 and placed at x 5, so its position is 5 + 1 * 2 = 7.
    EXPECT_EQ(first.FindChild("Glow")->Position(), (engine::Vec2{7, 0}));  // scaled by the root
    EXPECT_EQ(second.Parent(), parent);
    EXPECT_EQ(second.Position(), (engine::Vec2{-5, 1}));

    // Each copy's references point into that copy, and were set before its Awake.
    EXPECT_EQ(RootProbe(first)._peer.Get(), &GlowProbe(first));
    // The scene gives _target as ".", which stands for the object that holds the probe, here the
    // root of this copy.
    EXPECT_EQ(RootProbe(first)._target.Get(), &first);
    EXPECT_EQ(RootProbe(second)._peer.Get(), &GlowProbe(second));
    EXPECT_TRUE(RootProbe(first).peerSetInAwake);
    EXPECT_EQ(RootProbe(second).awakes, 1);

    // Changes a field and a child's name in one copy, then runs frames: the other copy must still
    // have the count 3 from the JSON and a child called "Glow".
    RootProbe(first)._count = 99;
    first.FindChild("Glow")->SetName("Changed");
    StepFrames(3);
    EXPECT_EQ(RootProbe(second)._count, 3);
    EXPECT_NE(second.FindChild("Glow"), nullptr);
    // Shows that the frames really did update live copies, which gives the prototype's zero
    // updates below their meaning.
    EXPECT_GT(RootProbe(second).updates, 0);

    engine::Destroy(first);
    StepFrames(1);
    EXPECT_EQ(RootProbe(second)._count, 3);
    EXPECT_EQ(RootProbe(prototype)._count, 3);
    // The prototype still has its one child after a copy was renamed in part and destroyed, so the
    // copies do not share children with it.
    EXPECT_EQ(prototype.Children().size(), 1u);
    EXPECT_EQ(RootProbe(prototype).awakes, 0);
    EXPECT_EQ(RootProbe(prototype).updates, 0);
    EXPECT_EQ(GlowProbe(prototype).awakes, 0);
}

// The local handle has to keep Outer usable after the scene changes, and through Outer's own
// _spawn field it has to keep Inner as well.
TEST_F(TemplateTest, AHandleOutlivesItsSceneAndKeepsTheTemplatesItNames) {
    content.WriteScene("Spawn", R"({
      "objects": [{"name": "Spawner", "components": [{"type": "Probe", "_spawn": "Outer"}]}],
      "templates": [{"name": "Outer", "components": [{"type": "Probe", "_spawn": "Inner"}]},
                    {"name": "Inner", "components": [{"type": "Probe", "_label": "inner"}]}]})");
    content.WriteScene("Empty", R"({"objects": []})");
    engine::SceneLoader loader(content.Dir());
    Open(loader, "Spawn");
    Template outer = SpawnerTemplate();
    // Replaces the scene that declared both templates. The assert that follows proves the Spawner
    // is gone, so the handle is really used after its scene.
    Open(loader, "Empty");
    ASSERT_EQ(GetEngine().Scenes().Find("Spawner"), nullptr);

    GameObject& copy = outer.Instantiate({0, 0});
    GameObject& inner = RootProbe(copy)._spawn.Instantiate({0, 0});
    EXPECT_EQ(RootProbe(inner)._label, "inner");
    // An unset template also gives an object and logs an error, so the absence of errors shows
    // that both handles were still set.
    EXPECT_EQ(Logged().Count(engine::LogLevel::Error), 0);
}

TEST_F(TemplateTest, TemplateFilesServeScenesThatDoNotDeclareThemAndAreBuiltOnce) {
    content.Write("templates/Star.json", R"({"components": [{"type": "Probe", "_label": "file"}]})");
    content.WriteScene("UsesFile", R"({"objects": [{"name": "Spawner", "components": [{"type": "Probe", "_spawn": "Star"}]}]})");
    content.WriteScene("OwnStar", R"({
      "objects": [{"name": "Spawner", "components": [{"type": "Probe", "_spawn": "Star"}]}],
      "templates": [{"name": "Star", "components": [{"type": "Probe", "_label": "scene"}]}]})");
    engine::SceneLoader loader(content.Dir());

    Open(loader, "UsesFile");
    Template fromFile = SpawnerTemplate();
    EXPECT_EQ(RootProbe(fromFile.Prototype())._label, "file");
    // This scene declares its own Star, which wins over templates/Star.json: the label is "scene",
    // not "file".
    Open(loader, "OwnStar");
    EXPECT_EQ(RootProbe(SpawnerTemplate().Prototype())._label, "scene");
    Open(loader, "UsesFile");
    // Equal handles mean that the template built for the first visit is used again, even though a
    // scene with another Star was open in between.
    EXPECT_EQ(SpawnerTemplate(), fromFile);
}

TEST_F(TemplateTest, ATemplateThatContainsItselfIsReported) {
    content.WriteScene("Loop", R"({
      "objects": [{"name": "Spawner", "components": [{"type": "Probe", "_spawn": "Loop"}]}],
      "templates": [{"name": "Loop", "components": [{"type": "Probe", "_spawn": "Loop"}]}]})");
    content.Write("templates/A.json", R"({"components": [{"type": "Probe", "_spawn": "B"}]})");
    content.Write("templates/B.json", R"({"components": [{"type": "Probe", "_spawn": "A"}]})");
    engine::SceneLoader loader(content.Dir());

    engine::ContentIssues issues;
    // The loop is reported as an issue, yet the load still returns a scene. The count of exactly
    // one means the loop is not reported again for each way into it.
    ASSERT_NE(loader.Load("Loop", issues), nullptr);
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].path, "templates/Loop/components/Probe/_spawn");
    EXPECT_NE(issues[0].message.find("template \"Loop\" contains itself"), std::string::npos);

    // The list is used for both checks, so it is emptied to make the next count cover the template
    // file alone.
    issues.clear();
    loader.CheckTemplateFile("A", issues);
    ASSERT_EQ(issues.size(), 1u);
    // Following A leads to B, whose _spawn names A again. The issue is placed in B.json, where the
    // loop closes, while its message names A.
    EXPECT_NE(issues[0].file.find("templates/B.json"), std::string::npos);
    EXPECT_NE(issues[0].message.find("template \"A\" contains itself"), std::string::npos);
}

// Each template of the chain names the next one: T0 -> T1 -> ... -> T<length>.
std::string ChainedTemplate(int i) {
    // For i = 0 this gives a template named "T0" whose probe spawns "T1". The raw strings break
    // off right after the T so that the number joins it.
    return R"({"name": "T)" + std::to_string(i) + R"(", "components": [{"type": "Probe", "_spawn": "T)" +
           std::to_string(i + 1) + R"("}]})";
}

TEST_F(TemplateTest, AChainOfTemplatesTooLongToBuildIsReportedInsteadOfExhaustingTheStack) {
    constexpr int k_SceneChain = 5000;  // deep enough to overflow the stack if it were followed
    std::string templates;
    for (int i = 0; i < k_SceneChain; ++i) templates += (i ? "," : "") + ChainedTemplate(i);
    content.WriteScene("Chain", R"({"objects": [{"name": "Spawner", "components": [{"type": "Probe", "_spawn": "T0"}]}],
                                     "templates": [)" + templates + "]}");
    // A shorter chain is enough here: 100 files are already more than the 64 levels allowed.
    constexpr int k_FileChain = 100;
    for (int i = 0; i < k_FileChain; ++i)
        content.Write("templates/F" + std::to_string(i) + ".json",
                      R"({"components": [{"type": "Probe", "_spawn": "F)" + std::to_string(i + 1) + R"("}]})");
    // F99 names F100, so this empty template ends the chain and leaves its depth as the thing to
    // report.
    content.Write("templates/F" + std::to_string(k_FileChain) + ".json", "{}");
    engine::SceneLoader loader(content.Dir());

    // Looks at the first issue alone. The ASSERT leaves just this lambda when the list is empty,
    // which keeps issues[0] from being read; the test itself goes on.
    auto expectTooDeep = [](const engine::ContentIssues& issues) {
        ASSERT_FALSE(issues.empty());
        EXPECT_NE(issues[0].message.find("would nest templates deeper than 64 levels"), std::string::npos)
            << issues[0].ToString();
    };
    engine::ContentIssues sceneIssues;
    ASSERT_NE(loader.Load("Chain", sceneIssues), nullptr);
    expectTooDeep(sceneIssues);
    engine::ContentIssues fileIssues;
    loader.CheckTemplateFile("F0", fileIssues);
    expectTooDeep(fileIssues);
}

TEST_F(TemplateTest, CopiesTakeTheLaunchOverrides) {
    content.WriteScene("Spawn", k_SpawnerScene);
    engine::FieldOverrides overrides;
    std::string error;
    // The text names a component type, a field and a value, but no object, so it applies to the
    // probes of both the root and Glow.
    ASSERT_TRUE(overrides.Add("Probe._label=overridden", error));
    engine::SceneLoader loader(content.Dir(), overrides);
    Open(loader, "Spawn");
    GameObject& copy = SpawnerTemplate().Instantiate({0, 0});
    EXPECT_EQ(RootProbe(copy)._label, "overridden");
    EXPECT_EQ(GlowProbe(copy)._label, "overridden");
}

TEST_F(TemplateTest, AnUnsetTemplateGivesAnEmptyObjectAndAnError) {
    Template unset;
    EXPECT_FALSE(unset);
    GameObject& copy = unset.Instantiate({1, 2});
    EXPECT_EQ(copy.Position(), (engine::Vec2{1, 2}));
    EXPECT_EQ(copy.GetScene(), &ActiveScene());
    EXPECT_TRUE(copy.Components().empty());
    // Prototype() can be called on an unset handle too: it gives an object without a Probe.
    EXPECT_EQ(unset.Prototype().GetComponent<Probe>(), nullptr);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "unset template"));
}

}  // namespace
