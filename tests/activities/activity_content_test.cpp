/*
 * Feeds deliberately broken scenes to the content check and compares the full list of complaints,
 * then runs the check on the activity fixture's own scenes. Both tests go through Problems, which
 * flattens the issues to text lines. The comparisons are exact, so wording, count and order all
 * matter: a new rule in the check, or a change in the order of its rules, shows up here as a
 * failure.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "activities/activity_fixture.hpp"
#include "engine/scene_data/content_check.hpp"
#include "support/content_folder.hpp"

namespace {

// What the content check reports, as "path: message", in the order found. A folder with
// the stand-in Boot scene holds only some of the scenes that Boot's flow names, so what is
// reported of Boot is left out.
std::vector<std::string> Problems(const std::string& contentDir) {
    // Only issues whose file path ends in /scenes/Boot.json are dropped. Issues from other files
    // are kept, so an unexpected complaint about the scene under test cannot go unnoticed.
    std::vector<std::string> lines;
    for (const engine::ContentIssue& issue : engine::ContentCheck(contentDir).Run())
        if (!issue.file.ends_with("/scenes/Boot.json")) lines.push_back(issue.path + ": " + issue.message);
    return lines;
}

// Each activity's scene data is held to what the activity needs: one clip per test or word,
// one template, word or test per item of its section, correct names that name its pieces,
// and pieces that a finger can find.
TEST(ActivityContentTest, TheContentCheckHoldsEachActivityToWhatItNeeds) {
    // One broken scene: the name it is written under, its JSON text, and the complaints expected
    // from it in order.
    struct Case {
        const char* scene;
        const char* text;
        std::vector<std::string> problems;
    };
    // Paths of the four controllers, the common start of most expected lines. Complaints about
    // other objects spell out their own path, which includes the parents, as in objects/Shelf/B.
    const std::string seriation = "objects/Controller/components/SeriationController: ";
    const std::string patterns = "objects/Controller/components/PatternsSetUpController: ";
    const std::string drum = "objects/Controller/components/SnareDrumController: ";
    const std::string arithmetic = "objects/Controller/components/ArithmeticController: ";
    // Each scene breaks several rules at once. In Seriation the descending order has three names
    // for two slots and B twice, while the ascending one names Z and lacks B. In Patterns the
    // answers at places 0 and 1 match the candidate Uno; Tres at place 2 does not, and the fourth
    // template shows up only in the count, 3 against 4. Colliders are held to opposite rules: the
    // table's must be a trigger, a candidate's must not. In Arithmetic, an AudioSource without a
    // clip counts as no instruction, and an answer that leaves out _correctAnswer counts as not
    // marked.
    const Case cases[] = {
        {"Seriation", R"({"objects": [
            {"name": "Controller", "components": [{"type": "AudioSource"}, {"type": "SeriationController",
                "_instructionsClips": ["audio/tap.ogg"], "_draggablesContainer": "Table",
                "_descendingCorrectOrder": ["A", "B", "B"], "_ascendingCorrectOrder": ["Z", "A"]}]},
            {"name": "Table", "components": [{"type": "BoxCollider2D"},
                {"type": "SeriationDraggablesContainer", "slotCoordinates": [[0, 0], [1, 0]]}]},
            {"name": "A", "components": [{"type": "BoxCollider2D"}, {"type": "Animator"},
                {"type": "SeriationDraggableComponent"}]},
            {"name": "Shelf", "children": [{"name": "B", "components": [{"type": "SeriationDraggableComponent"}]}]}]})",
         {seriation + "_instructionsClips holds 1, but there are 2 tests",
          seriation + "_replayButton is not set",
          seriation + "_descendingCorrectOrder names \"B\" more than once",
          seriation + "_descendingCorrectOrder names 3 boxes but the table has only 2 slots",
          seriation + "_ascendingCorrectOrder names \"Z\", which is no box of the scene",
          seriation + "_ascendingCorrectOrder leaves out box \"B\"",
          "objects/Table/components/SeriationDraggablesContainer: the collider of \"Table\" is not a trigger; it "
          "would hide the pieces lying over it from a finger",
          "objects/Shelf/B/components/SeriationDraggableComponent: \"B\" has no collider; a finger can never take it",
          "objects/Shelf/B/components/SeriationDraggableComponent: box \"B\" has no Animator for its states "
          "\"Idle\" and \"Move\""}},
        {"Patterns", R"({"objects": [
            {"name": "Controller", "components": [{"type": "PatternsSetUpController", "_replayButton": "Controller",
                "_patternTemplates": ["Good", "Bare", "Good", "Good"], "_correctAnswers": ["Uno", "Uno", "Tres"]}]}],
          "templates": [
            {"name": "Good", "components": [{"type": "AudioSource", "_clip": "audio/tap.ogg"}], "children": [
                {"name": "Slot", "components": [{"type": "BoxCollider2D", "_isTrigger": true},
                    {"type": "PatternsDraggablesContainer"}]},
                {"name": "Uno", "components": [{"type": "SpriteRenderer"}, {"type": "BoxCollider2D"},
                    {"type": "PatternsDraggableComponent", "_myContainer": "Slot"}]}]},
            {"name": "Bare", "children": [{"name": "Uno", "components": [
                {"type": "BoxCollider2D", "_isTrigger": true}, {"type": "PatternsDraggableComponent"}]}]}]})",
         {patterns + "_patternTemplates holds 4, but BW_Patterns has 5 items",
          patterns + "_correctAnswers holds 3, but there are 4 templates",
          patterns + "_patternTemplates[1] (\"Bare\") has no AudioSource with its instruction on its root",
          patterns + "_patternTemplates[1] (\"Bare\") has no PatternsDraggablesContainer for its slot",
          patterns + "_patternTemplates[1] (\"Bare\"): candidate \"Uno\" has no _myContainer",
          patterns + "_patternTemplates[1] (\"Bare\"): the collider of \"Uno\" is a trigger; a finger can never "
                     "take it",
          patterns + "_patternTemplates[1] (\"Bare\"): candidate \"Uno\" has no SpriteRenderer",
          patterns + "_correctAnswers[2] names \"Tres\", which is no candidate of _patternTemplates[2] (\"Good\")"}},
        {"SyllableSegmentation", R"({"objects": [
            {"name": "Controller", "components": [{"type": "AudioSource"}, {"type": "SnareDrumController",
                "_audioSource": "Controller", "_drumNoise": "audio/tap.ogg", "_replayButton": "Controller",
                "_wordsClips": ["audio/tap.ogg", "audio/tap.ogg", "audio/tap.ogg", "audio/tap.ogg", null],
                "_correctAnswers": [2, 0, 3, 1], "_instructionsClips": ["audio/tap.ogg", null]}]},
            {"name": "Drum", "components": [{"type": "DrumTouchDetector"}]}]})",
         {drum + "_wordsClips[4] is not set",
          drum + "_correctAnswers holds 4, but there are 5 words",
          drum + "_correctAnswers[1] is 0; a word has at least one syllable",
          drum + "_instructionsClips holds 2, but there are 5 words",
          drum + "_leftStickAnim is not set",
          drum + "_rightStickAnim is not set",
          "objects/Drum/components/DrumTouchDetector: _snareController is not set",
          "objects/Drum/components/DrumTouchDetector: \"Drum\" has no collider; a finger can never take it"}},
        {"Arithmetic", R"({"objects": [
            {"name": "Controller", "components": [{"type": "AudioSource"}, {"type": "ArithmeticController"}]},
            {"name": "Two", "components": [{"type": "BoxCollider2D"},
                {"type": "ArithmeticAnswer", "_controller": "Controller"}]},
            {"name": "Three", "components": [{"type": "ArithmeticAnswer", "_correctAnswer": false}]}]})",
         {arithmetic + "no AudioSource with the instruction on the controller's object",
          arithmetic + "_replayButton is not set",
          arithmetic + "no ArithmeticAnswer of the scene is marked _correctAnswer",
          "objects/Three/components/ArithmeticAnswer: _controller is not set",
          "objects/Three/components/ArithmeticAnswer: \"Three\" has no collider; a finger can never take it"}},
    };
    for (const Case& c : cases) {
        // Names the scene in a failure message; without it the four cases would be hard to tell
        // apart.
        SCOPED_TRACE(c.scene);
        // Created anew in each round, so a case is checked with its own scene and not with those
        // written for the cases before it.
        scene_data_test::ContentFolder content;
        content.WriteScene(c.scene, c.text);
        // An expectation and not an assertion, so one failing scene does not keep the later ones
        // from being checked.
        EXPECT_EQ(Problems(content.Dir()), c.problems);
    }
}

// Adds nothing to the activity fixture; it gives the test a suite name of its own while keeping
// the fixture's content folder.
class ActivityFixtureContentTest : public activities_test::ActivityTest {};

// The test scenes are sound content but for the sixth box, which is there to fill a full table.
TEST_F(ActivityFixtureContentTest, SoundActivityScenesPassTheContentCheck) {
    // Caja6 is missing from both orders, and each order is checked by itself, so the one extra box
    // yields two lines, the descending one first. Any third line means that a fixture scene has
    // picked up a real content problem.
    const std::string at = "objects/Controller/components/SeriationController: ";
    const std::vector<std::string> expected = {at + "_descendingCorrectOrder leaves out box \"Caja6\"",
                                               at + "_ascendingCorrectOrder leaves out box \"Caja6\""};
    EXPECT_EQ(Problems(ContentDir()), expected);
}

}  // namespace
