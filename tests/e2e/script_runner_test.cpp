// The scripted runner on a small form scene: every kind of step, failures that name their
// step, and scripts refused before the app runs.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app_process.hpp"
#include "support/temp_dir.hpp"

namespace e2e {
namespace {

// Plays JSON scripts in the real app and judges each run by its exit code and its output. Play
// writes the steps to a file, adds the fixed options for the scene "Form" and hands them to
// RunSemilla, whose AppRun the tests then check. The tests expect three exit codes: 0 when the
// steps passed, 1 when a step failed while playing, and 2 when the script or the options were
// refused. Tests that need other options call RunSemilla themselves.
class ScriptRunnerTest : public ::testing::Test {
protected:
    // Plays the steps (JSON text) on the fixture scene "Form".
    AppRun Play(const std::string& steps, std::vector<std::string> extra = {}) {
        // Each call overwrites the same script file and reuses the same data directory, so the
        // runs of one test follow each other on shared app data.
        const auto script = _dir / "script.json";
        WriteFile(script, steps);
        std::vector<std::string> arguments{"--headless",  "--script", script.string(),
                                           "--data-dir",  (_dir / "data").string(),
                                           "--content",   SEMILLA_E2E_FIXTURES "/content",
                                           "--scene",     "Form"};
        // The extra options come after the fixed ones, so they can add to the command line but not
        // take "--headless" or "--script" away.
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunSemilla(arguments);
    }

    // GoogleTest builds a new fixture object for each test, so scripts, screenshots and app data
    // are not shared between tests.
    testing_support::TempDir _dir;
};

// The dropdown "Canvas/Choice" is 400 x 80 at the middle of a 1920 x 1080 screen; its
// opened list lies below it, one 80-pixel row per option.
constexpr const char* k_OptionRow0 = "[960, 460]";
// The y axis points up: the dropdown's centre is at 540 and its lower edge at 500, so row 0 spans
// 500 to 420 with its centre at 460, and each further row lies 80 lower, at 380 and 300.
constexpr const char* k_OptionRow1 = "[960, 380]";
constexpr const char* k_OptionRow2 = "[960, 300]";

TEST_F(ScriptRunnerTest, AScriptDrivingEveryKindOfControlPassesAndExitsZero) {
    const std::string shot = (_dir / "form.jpg").string();
    // The raw text is cut where coordinates and the screenshot path go in, and the first piece is
    // a std::string because two character pointers cannot be added. Index 0 puts the dropdown back
    // to "Uno", so the later "Dos" and "Tres" can only come from the pointer steps. World [0, 0]
    // is expected to hit the dropdown at the middle of the screen and open its list for the tap on
    // row 1.
    AppRun run = Play(std::string(R"([
        {"type": "waitForScene", "scene": "Form", "timeout": 2},
        {"type": "type", "path": "Canvas/Code", "text": "ab"},
        {"type": "type", "path": "Canvas/Code", "text": "ÑÚ12"},
        {"type": "endEdit", "path": "Canvas/Code"},
        {"type": "expectText", "path": "Canvas/Code", "text": "abÑÚ12"},
        {"type": "type", "path": "Canvas/Secret", "text": "clave-secreta"},
        {"type": "choose", "path": "Canvas/Choice", "option": "Tres"},
        {"type": "expectText", "path": "Canvas/Choice/Caption", "text": "Tres"},
        {"type": "choose", "path": "Canvas/Choice", "index": 0},
        {"type": "expectText", "path": "Canvas/Choice", "text": "Uno"},
        {"type": "tap", "at": [0, 0], "world": true},
        {"type": "tap", "at": )") + k_OptionRow1 + R"(},
        {"type": "expectText", "path": "Canvas/Choice", "text": "Dos"},
        {"type": "hold", "path": "Canvas/Choice", "seconds": 0.3},
        {"type": "drag", "from": )" + k_OptionRow0 + R"(, "to": )" + k_OptionRow2 + R"(, "seconds": 0.2},
        {"type": "waitForText", "path": "Canvas/Choice", "text": "Tres", "timeout": 1},
        {"type": "wait", "seconds": 0.25},
        {"type": "expectText", "path": "Canvas/Title", "contains": "segunda línea"},
        {"type": "screenshot", "file": ")" + shot + R"("}
    ])");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The count covers every entry of the list above, so it changes whenever a step is added or
    // removed.
    EXPECT_NE(run.output.find("Script passed: 19 steps"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("clave-secreta"), std::string::npos) << "a password reached the log";
    // The step must still be logged with its text masked; without this check, a log that left the
    // step out would satisfy the one above.
    EXPECT_NE(run.output.find(R"({"type":"type","path":"Canvas/Secret","text":"***"})"), std::string::npos);
    EXPECT_EQ(ReadFile(shot).substr(0, 3), "\xFF\xD8\xFF") << "the screenshot is not a JPEG file";
}

TEST_F(ScriptRunnerTest, AScriptPlaysInTheWindowAsHeadless) {
    const std::string shot = (_dir / "window.jpg").string();
    // Play would add "--headless", so this test writes its script and builds its command line by
    // hand.
    const auto script = _dir / "window.json";
    WriteFile(script, R"([{"type": "waitForScene", "scene": "Form", "timeout": 2},
        {"type": "type", "path": "Canvas/Code", "text": "ventana"},
        {"type": "choose", "path": "Canvas/Choice", "option": "Dos"},
        {"type": "hold", "path": "Canvas/Choice", "seconds": 0.2},
        {"type": "expectText", "path": "Canvas/Code", "text": "ventana"},
        {"type": "screenshot", "file": ")" + shot + R"("}])");
    AppRun run = RunSemilla({"--script", script.string(), "--data-dir", (_dir / "data").string(), "--content",
                             SEMILLA_E2E_FIXTURES "/content", "--scene", "Form"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // This line of the output shows that the run really opened a window and did not fall back to
    // headless play.
    EXPECT_NE(run.output.find("in a window"), std::string::npos) << run.output;
    EXPECT_EQ(ReadFile(shot).substr(0, 3), "\xFF\xD8\xFF") << "the screenshot is not a JPEG file";
}

TEST_F(ScriptRunnerTest, AScriptPlaysAtTheWallClocksPaceWhenAsked) {
    // "contains" matches part of the text: the title has two lines, and "prueba" stands at the end
    // of the first.
    AppRun run = Play(R"([{"type": "wait", "seconds": 0.1}, {"type": "expectText", "path": "Canvas/Title",
                          "contains": "prueba"}])",
                      {"--realtime"});
    EXPECT_EQ(run.exitCode, 0) << run.output;
}

TEST_F(ScriptRunnerTest, AFailingStepIsNamedByNumberAndTextAndEndsTheScript) {
    struct Case {
        // Written without spaces because the failure message is expected to repeat the step in
        // exactly this form.
        const char* step;
        const char* problem;
    };
    // Index 3 is the first one out of range, since the three options are numbered 0 to 2. The
    // title's line break is a real newline in the expected message, which is why that entry is an
    // ordinary literal and not a raw one.
    const Case cases[] = {
        {R"({"type":"expectText","path":"Canvas/Nowhere","text":"x"})", R"(there is no object at "Canvas/Nowhere")"},
        {R"({"type":"expectText","path":"Canvas/Title","text":"Otro"})",
         "\"Canvas/Title\" shows \"Título de prueba\nsegunda línea\" instead of \"Otro\""},
        {R"({"type":"expectText","path":"Canvas/Title","contains":"tercera"})", R"(which does not contain "tercera")"},
        {R"({"type":"expectText","path":"Canvas/Hidden/Press","text":""})", R"("Canvas/Hidden/Press" is hidden)"},
        {R"({"type":"expectText","path":"Canvas/Cover","text":""})", R"("Canvas/Cover" shows no text)"},
        {R"({"type":"waitForText","path":"Canvas/Title","text":"Otro","timeout":0.5})", "after 0.5 s: "},
        {R"({"type":"waitForText","path":"Canvas/Later","text":"x","timeout":0.2})",
         R"(after 0.2 s: there is no object at "Canvas/Later")"},
        {R"({"type":"waitForScene","scene":"Elsewhere","timeout":0.5})",
         R"(the scene "Elsewhere" was not loaded within 0.5 s; the active scene is "Form")"},
        {R"({"type":"press","path":"Canvas/Hidden/Press"})", "Cannot press Canvas/Hidden/Press: it is hidden"},
        {R"({"type":"press","path":"Canvas/Covered"})", "Cannot press Canvas/Covered: it is covered by Canvas/Cover"},
        {R"({"type":"press","path":"Canvas/Title"})", "Cannot press Canvas/Title: it is not a button"},
        {R"({"type":"choose","path":"Canvas/Choice","option":"Cuatro"})", "no such option"},
        {R"({"type":"choose","path":"Canvas/Choice","index":3})", "it has 3 options"},
        {R"({"type":"type","path":"Canvas/Nowhere","text":"x"})", "Cannot type into Canvas/Nowhere: no such object"},
        {R"({"type":"endEdit","path":"Canvas/Code"})", "it is not being edited"},
        {R"({"type":"hold","path":"Canvas/Hidden/Press","seconds":1})", R"("Canvas/Hidden/Press" is hidden)"},
    };
    for (const auto& [step, problem] : cases) {
        // The step under test is always number 2 of 3. The wait before it keeps a scene that is
        // still loading from causing the failure, and the zero-second wait after it is there only
        // to show that nothing is played after a failure.
        AppRun run = Play(std::string("[{\"type\":\"waitForScene\",\"scene\":\"Form\"}, ") + step +
                          ", {\"type\":\"wait\",\"seconds\":0}]");
        EXPECT_EQ(run.exitCode, 1) << step << "\n" << run.output;
        // For the title case this looks for: Script step 2 of 3 failed:
        // {"type":"press","path":"Canvas/Title"}: and the problem is looked for separately.
        const std::string named = std::string("Script step 2 of 3 failed: ") + step + ": ";
        EXPECT_NE(run.output.find(named), std::string::npos) << step << "\n" << run.output;
        EXPECT_NE(run.output.find(problem), std::string::npos) << step << "\n" << run.output;
        EXPECT_EQ(run.output.find("Script step 3 of 3"), std::string::npos) << "played on after a failure: " << step;
    }
}

TEST_F(ScriptRunnerTest, AScriptThatCannotBeReadIsRefusedBeforeTheAppRuns) {
    // Each pair holds a script and a part of the message that refuses it. Steps are counted from
    // 1, so the bare 7 after a valid wait is reported as step 2.
    const std::pair<const char*, const char*> cases[] = {
        {"[{\"type\": \"wait\", ", "the script is not valid JSON"},
        {R"({"type": "wait", "seconds": 1})", "the script must be a JSON list of steps"},
        {R"([{"type": "wait", "seconds": 1}, 7])", "step 2 is not an object"},
        {R"([{"seconds": 1}])", "step 1 has no \"type\" text"},
        {R"([{"type": "click", "path": "A"}])", "step 1 has the unknown type \"click\""},
        {R"([{"type": "wait", "secs": 1}])", "step 1 has the unknown member \"secs\"; wait takes seconds"},
        {R"([{"type": "press"}])", "step 1 needs \"path\"; press takes path"},
        {R"([{"type": "choose", "path": "A"}])", "step 1 needs \"option|index\""},
        {R"([{"type": "hold", "path": "A", "at": [1, 2], "seconds": 1}])", "step 1 takes only one of \"path|at\""},
        {R"([{"type": "wait", "seconds": -1}])", "member \"seconds\" must be a number of seconds from 0"},
        {R"([{"type": "tap", "at": [1]}])", "member \"at\" must be a point [x, y]"},
        {R"([{"type": "choose", "path": "A", "index": 1.5}])", "member \"index\" must be a whole number from 0"},
        {R"([{"type": "tap", "at": [1, 2], "world": "yes"}])", "member \"world\" must be true or false"},
        {R"([{"type": "tap", "path": "A"}])", "step 1 has the unknown member \"path\"; tap takes at, world"},
    };
    for (const auto& [script, message] : cases) {
        AppRun run = Play(script);
        EXPECT_EQ(run.exitCode, 2) << script << "\n" << run.output;
        EXPECT_NE(run.output.find(message), std::string::npos) << script << "\n" << run.output;
        // A bad step anywhere must stop the run before the scene loads, even when valid steps
        // stand in front of it.
        EXPECT_EQ(run.output.find("Scene \"Form\" loaded"), std::string::npos) << script;
    }
    // Nothing writes absent.json, so this covers a script file that cannot be opened, as opposed
    // to one with bad content.
    AppRun missing = RunSemilla({"--headless", "--script", (_dir / "absent.json").string()});
    EXPECT_EQ(missing.exitCode, 2) << missing.output;
    EXPECT_NE(missing.output.find("cannot read the script"), std::string::npos) << missing.output;
}

TEST_F(ScriptRunnerTest, ScriptOptionsThatDoNotFitTogetherAreUsageErrors) {
    // These lists are the whole command line. Play is no use here, as it would supply the very
    // options whose absence is tested. No x.json is created, yet the clash of options is what must
    // be reported.
    const std::pair<std::vector<std::string>, const char*> cases[] = {
        {{"--headless", "--realtime", "--frames", "3"}, "--realtime needs --script FILE"},
        {{"--headless", "--frames", "3", "--script", "x.json"}, "--frames and --script exclude each other"},
        {{"--headless"}, "--headless needs --frames N or --script FILE"},
        {{"--offline", "--frames", "3"}, "--offline needs --headless"},
    };
    for (const auto& [arguments, message] : cases) {
        AppRun run = RunSemilla(arguments);
        EXPECT_EQ(run.exitCode, 2) << message;
        EXPECT_NE(run.output.find(message), std::string::npos) << run.output;
    }
}

}  // namespace
}  // namespace e2e
