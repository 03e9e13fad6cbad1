/*
 * Runs the content check over whole folders and compares the problems it reports, mostly as lines
 * made of file, place in the scene and message. The app's own content must give none, a fixture
 * folder holds known faults, and the other tests write small scenes themselves. Roster and Portal
 * are components made for these tests: their Describe functions hand the check a hook, by which
 * one reports its own problems and the other names the scene it may load. Component types have to
 * be registered before a check meets a scene that uses them. The last test runs beside a live
 * engine to show that nothing built by the check awakes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/registry.hpp"
#include "engine/scene_data/content_check.hpp"
#include "probe.hpp"
#include "support/content_folder.hpp"
#include "support/headless_fixture.hpp"

namespace {

// Turns issues into text, so that tests can compare them with plain strings and print them when
// they differ.
std::vector<std::string> Lines(const engine::ContentIssues& issues) {
    std::vector<std::string> lines;
    for (const auto& issue : issues) lines.push_back(issue.ToString());
    return lines;
}

TEST(ContentCheckTest, TheAppContentHasNoProblems) {
    const engine::ContentIssues issues = engine::ContentCheck(SEMILLA_CONTENT_DIR).Run();
    EXPECT_TRUE(issues.empty()) << testing::PrintToString(Lines(issues));
}

TEST(ContentCheckTest, ReportsEachProblemWithFileAndPath) {
    std::vector<std::string> lines = Lines(engine::ContentCheck(SEMILLA_FIXTURES_DIR "/broken").Run());
    // std::includes needs both ranges sorted. The expected lines below are therefore written in
    // sorted order too, and a new one has to go in its sorted place.
    std::sort(lines.begin(), lines.end());
    const std::vector<std::string> expected = {
        "broken/scenes/Dangling.json: objects/Storage/components/DBHandler/_dbManager: no object \"Database/Missing\"",
        "broken/scenes/MissingAsset.json: objects/Speaker/components/AudioSource/_clip: missing asset "
        "\"audio/missing.ogg\" (no file " SEMILLA_FIXTURES_DIR "/broken/audio/missing.ogg)",
        "broken/scenes/Misspelt.json: objects/Star/components/SpriteRenderer/_spirte: SpriteRenderer has no field "
        "\"_spirte\"",
        "broken/templates/Ghost.json: templates/Ghost/components/Ghost: unknown component type \"Ghost\"",
    };
    // The one extra line is the JSON error, whose ending is not fixed here; it is matched by its
    // beginning further down.
    ASSERT_EQ(lines.size(), expected.size() + 1) << testing::PrintToString(lines);
    EXPECT_TRUE(std::includes(lines.begin(), lines.end(), expected.begin(), expected.end()))
        << testing::PrintToString(lines);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the line begins with the text.
        return line.rfind("broken/scenes/NotJson.json: not valid JSON: ", 0) == 0;
    })) << testing::PrintToString(lines);
}

// Wants every entry of its list filled, which no single entry's decoding can tell.
class Roster : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<Roster>& type) {
        // The field and the hook are described in one chain; the hook is a const member function,
        // so it can look at the decoded members but not alter them.
        type.Field("_members", &Roster::_members).CheckContent(&Roster::CheckContent);
    }
    // Adds only the bare message. The check puts the file and the component's path in front of it,
    // as the expected line in the test below shows.
    void CheckContent(std::vector<std::string>& problems) const {
        // Positions count from 0, so for ["Hall/Door", null] the empty entry is reported as
        // "member 1".
        for (std::size_t i = 0; i < _members.size(); ++i)
            if (!_members[i]) problems.push_back("member " + std::to_string(i) + " is empty");
    }

private:
    std::vector<engine::Ref<engine::GameObject>> _members;
};

TEST(ContentCheckTest, AComponentReportsItsOwnProblemsAtItsPlaceOnceTheSceneIsWhole) {
    // Without this the scene's "Roster" would be an unknown component type and the hook would not
    // be reached.
    engine::RegisterComponentType<Roster>("Roster");
    scene_data_test::ContentFolder content;
    // The first member names an object built after the roster: checked too early, it would be empty.
    content.WriteScene("Rooms", R"({"objects": [{"name": "Hall", "children": [
      {"name": "Desk", "components": [{"type": "Roster", "_members": ["Hall/Door", null]}]},
      {"name": "Door"}]}]})");

    const std::vector<std::string> lines = Lines(engine::ContentCheck(content.Dir()).Run());

    // Issues name a file from the content folder's own name onwards, not by its full path.
    const std::string file = std::filesystem::path(content.Dir()).filename().string() + "/scenes/Rooms.json";
    // The whole list is compared, so the null entry must decode without a problem of its own, and
    // "Hall/Door" must resolve without one.
    EXPECT_EQ(lines, std::vector<std::string>{file + ": objects/Hall/Desk/components/Roster: member 1 is empty"});
}

// Opens the scene its field names.
class Portal : public engine::Behaviour {
public:
    static void Describe(engine::TypeBuilder<Portal>& type) {
        type.Field("_to", &Portal::_to).ScenesItLoads(&Portal::ScenesItLoads);
    }
    // Answers with the decoded field, so it is of use only once the component's fields have been
    // set.
    std::vector<std::string> ScenesItLoads() const { return {_to}; }

private:
    std::string _to;
};

TEST(ContentCheckTest, EveryFirstSceneAndSceneAComponentMayLoadNeedsItsFile) {
    engine::RegisterComponentType<Portal>("Portal");
    scene_data_test::ContentFolder content;
    // Door leads to Garden, whose file is written below, and Hatch to Cellar, which has none, so
    // only Hatch may be reported.
    content.WriteScene("Hall", R"({"objects": [{"name": "Door", "components": [{"type": "Portal", "_to": "Garden"}]},
      {"name": "Hatch", "components": [{"type": "Portal", "_to": "Cellar"}]}]})");
    content.WriteScene("Garden", R"({"objects": []})");

    // The second argument lists the first scenes. Hall has a file and Attic has not, so this list
    // adds one problem.
    const std::vector<std::string> lines = Lines(engine::ContentCheck(content.Dir(), {"Hall", "Attic"}).Run());

    const std::string folder = std::filesystem::path(content.Dir()).filename().string();
    // Order counts in this comparison: the first scene's problem comes before the component's. It
    // is filed under the full folder path, as there is no scene file to name.
    EXPECT_EQ(lines, (std::vector<std::string>{
                         content.Dir() + ": no scene file scenes/Attic.json for the first scene",
                         folder + "/scenes/Hall.json: objects/Hatch/components/Portal: it may load the scene \"Cellar\", "
                                  "which has no file scenes/Cellar.json"}));
}

TEST(ContentCheckTest, PicturesCutShortAndSoundsOfAnotherKindAreReportedAsDamaged) {
    scene_data_test::RegisterProbe();
    scene_data_test::ContentFolder content;
    // Reads the whole file in binary mode, so that no byte is translated on the way and the cut
    // copy is a true first half.
    auto bytes = [&content](const std::string& relative) {
        std::ifstream in(std::filesystem::path(content.Dir()) / relative, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::string picture = bytes("sprites/star.png");
    // Half the file still begins as a PNG does, so looking at its signature alone would not find
    // the damage.
    content.Write("sprites/cut.png", picture.substr(0, picture.size() / 2));
    // Here the name promises a sound but the content is text, so the extension cannot be what
    // decides.
    content.Write("audio/text.ogg", "these are words, not a sound");
    content.WriteScene("Damaged", R"({"objects": [
      {"name": "Picture", "components": [{"type": "Probe", "_sprite": "sprites/cut.png"}]},
      {"name": "Sound", "components": [{"type": "Probe", "_clip": "audio/text.ogg"}]}]})");

    const std::vector<std::string> lines = Lines(engine::ContentCheck(content.Dir()).Run());

    const std::string file = std::filesystem::path(content.Dir()).filename().string() + "/scenes/Damaged.json";
    // The list is indexed below, so a wrong count has to stop the test first.
    ASSERT_EQ(lines.size(), 2u) << testing::PrintToString(lines);
    // Only the beginning of the line is fixed; whatever detail follows the asset's name is left
    // open.
    EXPECT_EQ(lines[0].rfind(file + ": objects/Picture/components/Probe/_sprite: damaged asset \"sprites/cut.png\"", 0), 0u)
        << lines[0];
    EXPECT_EQ(lines[1].rfind(file + ": objects/Sound/components/Probe/_clip: damaged asset \"audio/text.ogg\"", 0), 0u)
        << lines[1];
}

TEST(ContentCheckTest, AMissingFolderIsReported) {
    const engine::ContentIssues issues = engine::ContentCheck("/nonexistent/content").Run();
    // One problem stands for the whole missing folder, and the assertion guards the indexing that
    // follows.
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(issues[0].message, "no such content folder");
}

// The check builds scenes and their unused templates but never awakes or updates them,
// even with an engine running.
class ContentCheckWithEngineTest : public testing_support::HeadlessTest {
protected:
    ContentCheckWithEngineTest() { scene_data_test::RegisterProbe(); }
};

TEST_F(ContentCheckWithEngineTest, BuildsWithoutAwakingAnything) {
    scene_data_test::ContentFolder content;
    // The object's reference to itself is valid, while the template, which no object uses, holds a
    // bad number. One issue in all shows that unused templates are decoded as well.
    content.WriteScene("Probes", R"({
      "objects": [{"name": "A", "components": [{"type": "Probe", "_peer": "A"}]}],
      "templates": [{"name": "Unused", "components": [{"type": "Probe", "_count": "bad"}]}]})");
    content.Write("templates/Loose.json", R"({"components": [{"type": "Probe"}]})");
    // The counter is shared by all probes in the process and earlier tests may have raised it, so
    // the test compares it with its value here rather than with zero.
    const int before = scene_data_test::Probe::awakened;

    const engine::ContentIssues issues = engine::ContentCheck(content.Dir()).Run();
    // Gives the running engine two frames in which to awake anything the check might have left in
    // it.
    StepFrames(2);

    EXPECT_EQ(scene_data_test::Probe::awakened, before);
    ASSERT_EQ(issues.size(), 1u) << testing::PrintToString(Lines(issues));
    // Problems inside a template have paths that begin with "templates/" instead of "objects/".
    EXPECT_EQ(issues[0].path, "templates/Unused/components/Probe/_count");
    // The scenes the check built must not have added objects to the active scene either.
    EXPECT_TRUE(ActiveScene().Roots().empty());
}

}  // namespace
