/*
 * Runs a single frame in which systems, behaviour hooks, routines, a destruction and a scene load
 * all append to one list, then compares the whole list. Everything is registered or requested
 * before the step, so the order of marks comes from the engine's frame and not from the order of
 * the calls here.
 */
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/frame_order.hpp"
#include "engine/core/routine.hpp"
#include "support/headless_fixture.hpp"

namespace {

// Every step of one frame leaves a mark; the test pins the order frame_order.hpp documents.
class FrameOrderTest : public testing_support::HeadlessTest {
protected:
    std::vector<std::string> marks;
};

class Marker : public engine::Behaviour {
public:
    // Must be set before the first frame, because the hooks use it unchecked.
    std::vector<std::string>* marks = nullptr;
    void Start() override { marks->push_back("Start"); }
    void Update() override { marks->push_back("Update"); }
    void LateUpdate() override { marks->push_back("LateUpdate"); }
    void OnDestroy() override { marks->push_back("Destroy"); }
};

// Started before the frame, it resumes in that frame, between Update and LateUpdate.
engine::Routine AfterTime(std::vector<std::string>& marks) {
    co_await engine::NextFrame{};
    marks.push_back("Routine");
}

engine::Routine AtEndOfFrame(std::vector<std::string>& marks) {
    co_await engine::EndOfFrame{};
    marks.push_back("EndOfFrame");
}

TEST_F(FrameOrderTest, OneFrameRunsItsStepsInTheDocumentedOrder) {
    auto add = [&](engine::FrameStage stage, const char* name) {
        // The name is captured by value because add has returned by the time the system runs.
        GetEngine().AddSystem(stage, [this, name] { marks.push_back(name); });
    };
    add(engine::FrameStage::PlatformEvents, "PlatformEvents");
    add(engine::FrameStage::Network, "Network");
    add(engine::FrameStage::Triggers, "Triggers");
    add(engine::FrameStage::Render, "Render");
    GetEngine().Scenes().SetSource([this](const std::string& name) {
        marks.push_back("SceneLoad");
        return std::make_unique<engine::Scene>(name);
    });

    auto& marker = CreateObject("Marker").AddComponent<Marker>();
    marker.marks = &marks;
    marker.StartRoutine(AfterTime(marks));
    marker.StartRoutine(AtEndOfFrame(marks));
    auto& doomed = CreateObject("Doomed").AddComponent<Marker>();
    doomed.marks = &marks;
    // Destroys the component before its first frame, so it leaves a Destroy mark but no Start or
    // Update.
    engine::Destroy(doomed);
    engine::LoadScene("Next");

    StepFrames(1);
    // The first Destroy is the doomed component at the end of the frame. The second is the marker,
    // which goes with the old scene once the new one has been loaded.
    EXPECT_EQ(marks, (std::vector<std::string>{"PlatformEvents", "Network", "Start", "Update", "Routine",
                                               "LateUpdate", "Triggers", "Render", "EndOfFrame", "Destroy",
                                               "SceneLoad", "Destroy"}));
}

}  // namespace
