/*
 * Writes small JSON scenes into a content folder, builds them with the scene loader and looks at
 * the objects or the problems that result. Tests that use Open go through the scene manager and
 * read faults from the engine's log, while those that call Load directly get them in a list.
 * Probe, registered by the fixture, shows which values were decoded and which callbacks ran. The
 * table of broken scenes holds one fault per scene, so exactly one issue is expected each time.
 * The later tests follow launch overrides from the text "Component.field=value" to the fields of
 * the scenes built.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "engine/core/camera.hpp"
#include "engine/core/engine.hpp"
#include "engine/scene_data/field_overrides.hpp"
#include "engine/scene_data/scene_loader.hpp"
#include "probe.hpp"
#include "support/content_folder.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::ContentIssues;
using engine::GameObject;
using scene_data_test::Probe;

class SceneLoaderTest : public testing_support::HeadlessTest {
protected:
    // Runs before each test body, so scenes and overrides may name "Probe" from the first line on.
    SceneLoaderTest() { scene_data_test::RegisterProbe(); }
    // Opens the scene through the scene manager, as the app does.
    void Open(engine::SceneLoader& loader, const std::string& name) {
        // The source has to be set before the scene is asked for by name, and tests look at the
        // result only after a frame has run. Nothing is returned: a scene that fails to load shows
        // in the active scene's name and in the log.
        GetEngine().Scenes().SetSource(loader.Source());
        GetEngine().Scenes().LoadScene(name);
        StepFrames(1);
    }
    // A path that leads to no object gives null instead of a crash, so tests can assert on the
    // result.
    Probe* ProbeAt(const std::string& path) {
        GameObject* object = GetEngine().Scenes().Find(path);
        return object ? object->GetComponent<Probe>() : nullptr;
    }
    // Builds the file name as issues print it: for a folder called "content" and the scene "Full"
    // it gives "content/scenes/Full.json".
    std::string FileLabel(const std::string& scene) const {
        return std::filesystem::path(content.Dir()).filename().string() + "/scenes/" + scene + ".json";
    }

    // Each test gets its own folder object, and the loaders are given its path.
    scene_data_test::ContentFolder content;
};

TEST_F(SceneLoaderTest, BuildsTheObjectTreeWithEveryKindOfField) {
    // The parent's position and scale differ from the defaults, so the child's world values show
    // whether both were applied. "Other" stands last, after the probe that refers to it.
    content.WriteScene("Full", R"({"objects": [
      {"name": "World", "position": [1, 2], "scale": [2, 2], "children": [
        {"name": "Hidden", "active": false, "components": [{"type": "Probe"}]},
        {"name": "Probe", "position": [3, 0], "components": [
          {"type": "Probe", "_count": 7, "_speed": 1.5, "_flag": true, "_label": "Hola ñandú", "_mood": "Cheerful",
           "_point": [4, -2], "_tint": "#FF000080", "_numbers": [1, 2, 3], "_target": "World/Hidden",
           "_peer": "Other", "_sprite": "sprites/star.png", "_clip": "audio/tap.ogg",
           "_onPress": [{"target": "Other", "component": "Probe", "operation": "Ping"},
                        {"target": "Other", "component": "Probe", "operation": "Add", "argument": 5}]}]}]},
      {"name": "Other", "components": [{"type": "Probe"}]}]})");
    engine::SceneLoader loader(content.Dir());
    Open(loader, "Full");
    ASSERT_EQ(ActiveScene().Name(), "Full");
    EXPECT_EQ(Logged().Count(engine::LogLevel::Error), 0);

    GameObject* probeObject = GetEngine().Scenes().Find("World/Probe");
    ASSERT_NE(probeObject, nullptr);
    // The child's position is scaled by its parent and then moved: 1 + 2 * 3 = 7 and 2 + 2 * 0 =
    // 2.
    EXPECT_EQ(probeObject->Position(), (engine::Vec2{7, 2}));
    // The child sets no scale of its own, so this is its parent's.
    EXPECT_EQ(probeObject->LossyScale(), (engine::Vec2{2, 2}));
    // Find also returns objects that are switched off.
    EXPECT_FALSE(GetEngine().Scenes().Find("World/Hidden")->ActiveSelf());

    Probe& probe = *probeObject->GetComponent<Probe>();
    EXPECT_EQ(probe._count, 7);
    EXPECT_FLOAT_EQ(probe._speed, 1.5f);
    EXPECT_TRUE(probe._flag);
    // The accented letters show that UTF-8 text comes through unchanged.
    EXPECT_EQ(probe._label, "Hola ñandú");
    EXPECT_EQ(probe._mood, scene_data_test::Mood::Cheerful);
    EXPECT_EQ(probe._point, (engine::Vec2{4, -2}));
    EXPECT_FLOAT_EQ(probe._tint.r, 1.0f);
    EXPECT_FLOAT_EQ(probe._tint.g, 0.0f);
    // The colour's last pair of digits is alpha: hexadecimal 80 is 128, so alpha is 128 / 255,
    // about 0.502.
    EXPECT_NEAR(probe._tint.a, 128.0f / 255.0f, 1e-6);
    EXPECT_EQ(probe._numbers, (std::vector<int>{1, 2, 3}));
    // Compares addresses: the path in the file must have become a reference to the live object.
    EXPECT_EQ(probe._target.Get(), GetEngine().Scenes().Find("World/Hidden"));
    ASSERT_NE(probe._sprite, nullptr);
    EXPECT_GT(probe._sprite->width, 0);
    ASSERT_NE(probe._clip, nullptr);
    EXPECT_GT(probe._clip->Frames(), 0u);

    // A reference to an object built later resolves, and is there when Awake runs.
    Probe* other = ProbeAt("Other");
    // "Other" is built after this probe, so its path can be resolved only once the whole tree
    // exists.
    EXPECT_EQ(probe._peer.Get(), other);
    EXPECT_TRUE(probe.peerSetInAwake);
    EXPECT_EQ(probe.awakes, 1);
    // The inactive object's behaviour does not awake.
    EXPECT_EQ(ProbeAt("World/Hidden")->awakes, 0);

    // Invokes both calls in the list: Ping takes no argument and Add gets the 5 from the file,
    // which leaves "Other" with one ping and a total of 5.
    for (const auto& call : probe._onPress) EXPECT_TRUE(call.Invoke());
    EXPECT_EQ(other->pings, 1);
    EXPECT_EQ(other->total, 5);
}

TEST_F(SceneLoaderTest, AssetsAreLoadedOnceForEverySceneTheLoaderBuilds) {
    // Both scenes use the same text, so they ask for the same two files.
    const char* scene = R"({"objects": [{"name": "Probe", "components": [
      {"type": "Probe", "_sprite": "sprites/star.png", "_clip": "audio/tap.ogg"}]}]})";
    content.WriteScene("First", scene);
    content.WriteScene("Second", scene);
    engine::SceneLoader loader(content.Dir());
    Open(loader, "First");
    ASSERT_NE(ProbeAt("Probe"), nullptr);
    // Holding these pointers keeps the assets alive across the change of scene. A newly loaded
    // asset then cannot reuse the old address, so equal pointers prove it is the same object.
    const std::shared_ptr<engine::Sprite> sprite = ProbeAt("Probe")->_sprite;
    const std::shared_ptr<engine::AudioClip> clip = ProbeAt("Probe")->_clip;
    // Two null pointers would compare equal at the end, so both assets must be there first.
    ASSERT_NE(sprite, nullptr);
    ASSERT_NE(clip, nullptr);
    Open(loader, "Second");  // the first scene's objects are gone; the assets stay cached
    ASSERT_EQ(ActiveScene().Name(), "Second");
    EXPECT_EQ(ProbeAt("Probe")->_sprite, sprite);
    EXPECT_EQ(ProbeAt("Probe")->_clip, clip);
}

// One faulty scene and what should come of it. The name serves as scene name, file name and test
// name, so it must be unique and hold only letters, digits or underscores. The path has to match
// exactly, while the message may be just a part of the text.
struct BrokenCase {
    const char* name;
    const char* text;
    bool loads;
    const char* path;
    const char* message;
};
// GoogleTest finds this by argument type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const BrokenCase& c, std::ostream* os) { *os << c.name; }

class BrokenSceneTest : public SceneLoaderTest, public testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSceneTest, ReportsTheProblemWithFileAndPath) {
    const BrokenCase& c = GetParam();
    content.WriteScene(c.name, c.text);
    engine::SceneLoader loader(content.Dir());
    ContentIssues issues;
    // Loads directly instead of through the scene manager, so the issues come back in the list and
    // no scene is opened.
    auto scene = loader.Load(c.name, issues);
    // A fault can either cost the whole scene or leave it built without the faulty part; the case
    // says which.
    EXPECT_EQ(scene != nullptr, c.loads);
    // Exactly one issue is allowed, so a fault must not set off further reports. The text printed
    // on failure looks at the first issue only if there is one.
    ASSERT_EQ(issues.size(), 1u) << (issues.empty() ? "" : issues[0].ToString());
    EXPECT_EQ(issues[0].file, FileLabel(c.name));
    EXPECT_EQ(issues[0].path, c.path);
    EXPECT_NE(issues[0].message.find(c.message), std::string::npos) << issues[0].message;
}

// A component line with one field, on object "A".
#define PROBE_WITH(field) R"({"objects": [{"name": "A", "components": [{"type": "Probe", )" field "}]}]}"

// The first three cases spoil the file as a whole and give no scene; the others still load. The
// path stops at the nearest thing with a name, so a nameless object is reported at "objects" and a
// bad list element at its field, with the index in the message. The number cases lie outside their
// types: -2147483649 is one below the lowest 32-bit int, and 1e39 is above the largest float,
// about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenSceneTest,
    testing::Values(
        BrokenCase{"BadJson", R"({"objects": [)", false, "", "not valid JSON"},
        BrokenCase{"TopLevelList", R"([1, 2])", false, "", "expected an object"},
        BrokenCase{"ObjectsNotList", R"({"objects": 3})", false, "objects", "expected a list of objects"},
        BrokenCase{"UnknownTopKey", R"({"objects": [], "objets": []})", true, "objets", "unknown key"},
        BrokenCase{"Nameless", R"({"objects": [{"position": [0, 0]}]})", true, "objects", "needs a \"name\""},
        BrokenCase{"ObjectNotObject", R"({"objects": ["A"]})", true, "objects", "expected an object description"},
        BrokenCase{"MisspeltKey", R"({"objects": [{"name": "A", "positon": [0, 0]}]})", true, "objects/A",
                   "unknown key \"positon\""},
        BrokenCase{"BadPoint", R"({"objects": [{"name": "A", "position": [0]}]})", true, "objects/A/position",
                   "expected a point"},
        BrokenCase{"BadActive", R"({"objects": [{"name": "A", "active": "no"}]})", true, "objects/A/active",
                   "expected a boolean"},
        BrokenCase{"ChildrenNotList", R"({"objects": [{"name": "A", "children": {}}]})", true, "objects/A/children",
                   "expected a list"},
        BrokenCase{"ComponentWithoutType", R"({"objects": [{"name": "A", "components": [{"_count": 1}]}]})", true,
                   "objects/A/components", "needs a \"type\""},
        BrokenCase{"UnknownType", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})", true,
                   "objects/A/components/Nope", "unknown component type \"Nope\""},
        BrokenCase{"UnknownField", PROBE_WITH(R"("_cuont": 1)"), true, "objects/A/components/Probe/_cuont",
                   "Probe has no field \"_cuont\""},
        BrokenCase{"TextForNumber", PROBE_WITH(R"("_count": "many")"), true, "objects/A/components/Probe/_count",
                   "expected a number"},
        BrokenCase{"FractionForWhole", PROBE_WITH(R"("_count": 1.5)"), true, "objects/A/components/Probe/_count",
                   "whole number"},
        BrokenCase{"WholeNumberBeyondTheField", PROBE_WITH(R"("_count": 1e300)"), true,
                   "objects/A/components/Probe/_count", "from -2147483648 to 2147483647"},
        BrokenCase{"WholeNumberBelowTheField", PROBE_WITH(R"("_count": -2147483649)"), true,
                   "objects/A/components/Probe/_count", "from -2147483648 to 2147483647"},
        BrokenCase{"NumberBeyondAFloat", PROBE_WITH(R"("_speed": 1e39)"), true, "objects/A/components/Probe/_speed",
                   "too large"},
        BrokenCase{"UnknownEnumName", PROBE_WITH(R"("_mood": "Grumpy")"), true, "objects/A/components/Probe/_mood",
                   "unknown name \"Grumpy\""},
        BrokenCase{"BadColour", PROBE_WITH(R"("_tint": "red")"), true, "objects/A/components/Probe/_tint", "colour"},
        BrokenCase{"BadListElement", PROBE_WITH(R"("_numbers": [1, "two"])"), true,
                   "objects/A/components/Probe/_numbers", "[1]: expected a number"},
        BrokenCase{"NumberForPath", PROBE_WITH(R"("_target": 5)"), true, "objects/A/components/Probe/_target",
                   "expected an object path"},
        BrokenCase{"DanglingReference", PROBE_WITH(R"("_target": "A/Missing")"), true,
                   "objects/A/components/Probe/_target", "no object \"A/Missing\""},
        BrokenCase{"WrongComponentReferenced",
                   R"({"objects": [{"name": "B"}, {"name": "A", "components": [{"type": "Probe", "_peer": "B"}]}]})",
                   true, "objects/A/components/Probe/_peer", "\"B\": the object has no component"},
        BrokenCase{"UnknownOperation", PROBE_WITH(R"("_onPress": [{"target": "A", "component": "Probe", "operation": "Dance"}])"),
                   true, "objects/A/components/Probe/_onPress", "has no operation \"Dance\""},
        BrokenCase{"MissingAsset", PROBE_WITH(R"("_sprite": "sprites/none.png")"), true,
                   "objects/A/components/Probe/_sprite", "missing asset \"sprites/none.png\""},
        BrokenCase{"AssetOutsideContent", PROBE_WITH(R"("_sprite": "../star.png")"), true,
                   "objects/A/components/Probe/_sprite", "not a path inside the content folder"},
        BrokenCase{"WrongAssetKind", PROBE_WITH(R"("_clip": "sprites/star.png")"), true,
                   "objects/A/components/Probe/_clip", "damaged asset \"sprites/star.png\""},
        BrokenCase{"UnknownTemplate", PROBE_WITH(R"("_spawn": "Nowhere")"), true, "objects/A/components/Probe/_spawn",
                   "no template \"Nowhere\""}),
    [](const testing::TestParamInfo<BrokenCase>& info) { return std::string(info.param.name); });

TEST_F(SceneLoaderTest, AFaultyFieldLeavesTheRestOfTheSceneBuilt) {
    // The raw string is a single macro argument even with its comma, so the probe gets two fields.
    // The faulty one stands first, to show that the one after it is still read.
    content.WriteScene("Partly", PROBE_WITH(R"("_count": "many", "_label": "kept")"));
    engine::SceneLoader loader(content.Dir());
    Open(loader, "Partly");
    ASSERT_EQ(ActiveScene().Name(), "Partly");
    // Opened through the scene manager, the problem reaches the log as an error with the same file
    // and path.
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, FileLabel("Partly") + ": objects/A/components/Probe/_count"));
    ASSERT_NE(ProbeAt("A"), nullptr);
    EXPECT_EQ(ProbeAt("A")->_label, "kept");
    // A field that fails to decode keeps the value the component was created with.
    EXPECT_EQ(ProbeAt("A")->_count, 0);
}

// Objects awake in file order; the main camera is there for all of them, wherever it stands,
// and it is the camera of the scene that has just been opened, not of the one it replaced.
TEST_F(SceneLoaderTest, EveryAwakeAndStartFindsTheScenesMainCameraWhateverItsPlace) {
    // The second round opens its scene while the first one's camera still belongs to the active
    // scene, which is when a stale main camera could be picked up.
    for (const char* name : {"First", "Second"}) {
        SCOPED_TRACE(name);
        // One probe stands before the camera in the file and one after it, and the camera itself
        // sits inside another object.
        content.WriteScene(name, R"({"objects": [
          {"name": "Early", "components": [{"type": "Probe"}]},
          {"name": "Rig", "children": [{"name": "MainCamera", "components": [{"type": "Camera"}]}]},
          {"name": "Late", "components": [{"type": "Probe"}]}]})");
        engine::SceneLoader loader(content.Dir());
        Open(loader, name);
        // Open has stepped one frame already; this adds another before the values noted by Start
        // are read.
        StepFrames(1);
        ASSERT_EQ(ActiveScene().Name(), name);
        auto* camera = GetEngine().Scenes().Find("Rig/MainCamera")->GetComponent<engine::Camera>();
        ASSERT_NE(camera, nullptr);
        for (const char* path : {"Early", "Late"}) {
            // Compares with the camera found in the scene now open, so neither null nor the
            // replaced scene's camera will do. Awake and Start are checked apart, as each noted
            // its own.
            EXPECT_EQ(ProbeAt(path)->mainCameraInAwake, camera) << path;
            EXPECT_EQ(ProbeAt(path)->mainCameraInStart, camera) << path;
        }
    }
}

TEST_F(SceneLoaderTest, AMissingOrBrokenSceneKeepsTheCurrentOne) {
    content.WriteScene("Good", R"({"objects": [{"name": "Here"}]})");
    // The text ends where the list should begin, so it cannot be parsed.
    content.WriteScene("Broken", R"({"objects": )");
    engine::SceneLoader loader(content.Dir());
    Open(loader, "Good");
    // Three ways to fail: no file, a file that does not parse, and a name that is really a path.
    // The last would lead to the existing Good.json if it were joined to the folder, so the
    // refusal has to come from the name.
    for (const char* name : {"Missing", "Broken", "../scenes/Good"}) {
        Open(loader, name);
        EXPECT_EQ(ActiveScene().Name(), "Good") << name;
        // The name alone could stay right while the objects were lost, so an object of the good
        // scene is looked up too.
        EXPECT_NE(GetEngine().Scenes().Find("Here"), nullptr);
    }
    // The log gathers the errors of all three rounds, so it can be searched after the loop, one
    // message for each name.
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "scenes/Missing.json: cannot read the file"));
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "scenes/Broken.json: not valid JSON"));
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "is not a scene name"));
}

TEST_F(SceneLoaderTest, LaunchOverridesReplaceFieldsInEverySceneWithoutTouchingFiles) {
    // Kept in a variable so that the file can be compared with it at the end.
    const std::string first = R"({"objects": [
      {"name": "A", "components": [{"type": "Probe", "_count": 7, "_label": "from file"}]},
      {"name": "B", "components": [{"type": "Probe"}]}]})";
    content.WriteScene("First", first);
    content.WriteScene("Second", R"({"objects": [{"name": "C", "components": [{"type": "Probe", "_count": 1}]}]})");
    engine::FieldOverrides overrides;
    std::string error;
    // Add refuses component types it does not know, so this relies on the fixture having
    // registered Probe.
    ASSERT_TRUE(overrides.Add("Probe._count=42", error)) << error;
    // The overrides go to the loader and not to a single load, so they hold for both scenes opened
    // below.
    engine::SceneLoader loader(content.Dir(), overrides);

    Open(loader, "First");
    EXPECT_EQ(ProbeAt("A")->_count, 42);
    EXPECT_EQ(ProbeAt("B")->_count, 42);  // set even where the file does not name the field
    // Just the named field is replaced; its neighbour in the same component keeps the file's
    // value.
    EXPECT_EQ(ProbeAt("A")->_label, "from file");
    Open(loader, "Second");
    EXPECT_EQ(ProbeAt("C")->_count, 42);

    std::ifstream file(std::filesystem::path(content.Dir()) / "scenes/First.json");
    // Reads the file back whole, the empty braces being the end iterator, and expects the text
    // that was written, with 7 and not 42 in it.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), first);
}

TEST_F(SceneLoaderTest, AnOverrideOfTheWrongKindIsReported) {
    content.WriteScene("S", R"({"objects": [{"name": "A", "components": [{"type": "Probe", "_count": 7}]}]})");
    engine::FieldOverrides overrides;
    std::string error;
    // Add checks the shape and the names but not the kind of value, so "lots" is accepted for a
    // number and fails only when the field is set during the load.
    ASSERT_TRUE(overrides.Add("Probe._count=lots", error));
    engine::SceneLoader loader(content.Dir(), overrides);
    ContentIssues issues;
    // As with a fault in the file, the scene is still built.
    ASSERT_NE(loader.Load("S", issues), nullptr);
    ASSERT_EQ(issues.size(), 1u);
    // The note after the path tells a launch value from one in the file, whose own 7 is valid and
    // gives no issue.
    EXPECT_EQ(issues[0].path, "objects/A/components/Probe/_count (set at launch)");
    EXPECT_NE(issues[0].message.find("expected a number"), std::string::npos);
}

// An assignment and the value it should be read as; text, numbers, booleans and lists all convert
// to the expected value in the table below.
struct OverrideCase {
    const char* assignment;
    engine::Value expected;
};
void PrintTo(const OverrideCase& c, std::ostream* os) { *os << c.assignment; }

class OverrideValueTest : public testing::TestWithParam<OverrideCase> {
protected:
    // Needs no engine, but the type must be known, because Add looks up the component and its
    // field.
    OverrideValueTest() { scene_data_test::RegisterProbe(); }
};

TEST_P(OverrideValueTest, ReadsJsonElseText) {
    engine::FieldOverrides overrides;
    std::string error;
    ASSERT_TRUE(overrides.Add(GetParam().assignment, error)) << error;
    ASSERT_EQ(overrides.Entries().size(), 1u);
    const engine::Value& value = overrides.Entries()[0].value;
    const engine::Value& expected = GetParam().expected;
    // The kinds are compared first: 3 and "3" must not pass for each other, and the accessors
    // below are chosen by the expected kind.
    ASSERT_STREQ(value.KindName(), expected.KindName());
    if (expected.IsString()) {
        EXPECT_EQ(value.AsString(), expected.AsString());
    } else if (expected.IsNumber()) {
        EXPECT_EQ(value.AsNumber(), expected.AsNumber());
    } else if (expected.IsBool()) {
        EXPECT_EQ(value.AsBool(), expected.AsBool());
    } else {
        // Lists are matched by their length, which is 2 for "[1,2]".
        EXPECT_EQ(value.AsArray().size(), expected.AsArray().size());
    }
}

// The first equals sign ends the field name, so "Probe._label=a=b" gives "a=b". What follows is
// read as JSON if it parses and as plain text otherwise, which lets an address go without quotes.
// Quotes force text: "\"7\"" is the string 7, where a bare 7 would be a number.
INSTANTIATE_TEST_SUITE_P(Values, OverrideValueTest,
                         testing::Values(OverrideCase{"Probe._label=http://127.0.0.1:8081", "http://127.0.0.1:8081"},
                                         OverrideCase{"Probe._label=a=b", "a=b"},
                                         OverrideCase{"Probe._label=", ""},
                                         OverrideCase{"Probe._label=\"7\"", "7"},
                                         OverrideCase{"Probe._count=3", 3},
                                         OverrideCase{"Probe._flag=false", false},
                                         OverrideCase{"Probe._numbers=[1,2]", engine::Value::Array{1, 2}}),
                         [](const testing::TestParamInfo<OverrideCase>& info) {
                             // "Probe._label=a=b" names its case "label_a_b".
                             std::string name;
                             // sizeof counts the closing zero, so 8 - 1 = 7 characters are dropped
                             // and "Probe._count=3" becomes "count_3". Other characters turn into
                             // underscores because test names may not hold them, and the cast
                             // keeps std::isalnum from getting a negative value.
                             for (char ch : std::string_view(info.param.assignment).substr(sizeof("Probe._") - 1))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(FieldOverridesTest, RejectsAssignmentsOfAnotherShapeOrUnknownNames) {
    // Without this, the case with the unknown field would fail on the component type and give
    // another message.
    scene_data_test::RegisterProbe();
    // The first four lack a dot, an equals sign, a component or a field name. The last two have
    // the right shape and fail on the lookup of the type or the field.
    const std::pair<const char*, const char*> cases[] = {
        {"Probe", "expected Component.field=value"},   {"Probe_count=3", "expected Component.field=value"},
        {".x=1", "expected Component.field=value"},    {"Probe.=1", "expected Component.field=value"},
        {"Nope._x=1", "unknown component type"},       {"Probe._nope=1", "Probe has no field \"_nope\""},
    };
    for (const auto& [assignment, message] : cases) {
        // A new set for each case, so the check for emptiness below speaks of this assignment
        // alone.
        engine::FieldOverrides overrides;
        std::string error;
        EXPECT_FALSE(overrides.Add(assignment, error)) << assignment;
        EXPECT_NE(error.find(message), std::string::npos) << assignment << ": " << error;
        // A refused assignment must leave nothing behind that a loader could later apply.
        EXPECT_TRUE(overrides.Entries().empty());
    }
}

}  // namespace
