/*
 * Starts coroutines on a host behaviour, steps frames and checks in which frame each wait resumes.
 * Routines leave marks on the host tagged with the frame number, so the timing can be read from
 * the list afterwards. The tests cover plain waits, nested routines, the ways to stop a routine
 * from outside, a routine stopping itself and a wait on a condition.
 */
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/time.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::Routine;

class Host : public engine::Behaviour {
public:
    std::vector<std::string> marks;
    // Tags the mark with the current frame, for example "next@2".
    void Mark(const std::string& what) { marks.push_back(what + "@" + std::to_string(engine::Time::FrameCount())); }
};

struct RoutineTest : testing_support::HeadlessTest {
    // Initialised after the base class is constructed, so CreateObject already has an engine to
    // work with.
    Host& host = CreateObject("Host").AddComponent<Host>();
};

Routine Waits(Host& host) {
    host.Mark("start");
    co_await engine::NextFrame{};
    host.Mark("next");
    co_await engine::WaitForSeconds{0.5f};
    host.Mark("half");
    co_await engine::EndOfFrame{};
    host.Mark("end");
}

TEST_F(RoutineTest, WaitsResumeOnTheExpectedFrames) {
    StepFrames(1);  // frame 1: host started
    host.StartRoutine(Waits(host));
    EXPECT_EQ(host.marks, (std::vector<std::string>{"start@1"}));  // synchronous until the first wait
    // Runs to frame 41, well past the expected 32, so a late or repeated mark would also show.
    StepFrames(40);
    // next frame is 2; 0.5 s after t=2/60 is reached at frame 32; end of that same frame.
    EXPECT_EQ(host.marks, (std::vector<std::string>{"start@1", "next@2", "half@32", "end@32"}));
}

Routine Child(Host& host) {
    co_await engine::WaitForSeconds{0.1f};
    host.Mark("child");
}

Routine Parent(Host& host) {
    // Hands over to the child and continues once the child has run to its end.
    co_await Child(host);
    host.Mark("parent");
}

TEST_F(RoutineTest, ParentResumesWhenAwaitedChildFinishes) {
    host.StartRoutine(Parent(host));
    // Ten frames are about 0.17 s, enough for the child's 0.1 s wait.
    StepFrames(10);
    ASSERT_EQ(host.marks.size(), 2u);
    EXPECT_EQ(host.marks[0].substr(0, 6), "child@");
    // The text after "child@" is the frame number, so the parent must resume in the very frame the
    // child ends.
    EXPECT_EQ(host.marks[1], "parent@" + host.marks[0].substr(6));
}

Routine Forever(Host& host, bool& destroyed) {
    // The loop has no exit, so this destructor can run only when the coroutine's frame is
    // destroyed. The flag therefore proves that the locals were released.
    struct Guard {
        bool& flag;
        ~Guard() { flag = true; }
    } guard{destroyed};
    while (true) {
        // Waiting before marking makes the number of ticks equal the number of frames stepped.
        co_await engine::NextFrame{};
        host.Mark("tick");
    }
}

TEST_F(RoutineTest, StoppedRoutinesNeverResumeAndReleaseTheirLocals) {
    struct Case {
        const char* name;
        std::function<void(RoutineTest&, engine::RoutineHandle)> stop;
    };
    std::vector<Case> cases = {
        {"StopRoutine", [](RoutineTest& t, engine::RoutineHandle h) { t.host.StopRoutine(h); }},
        {"StopAllRoutines", [](RoutineTest& t, engine::RoutineHandle) { t.host.StopAllRoutines(); }},
        {"disable", [](RoutineTest& t, engine::RoutineHandle) { t.host.SetEnabled(false); }},
        {"deactivate", [](RoutineTest& t, engine::RoutineHandle) { t.host.GetGameObject().SetActive(false); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The previous case may have left the host disabled or its object inactive.
        host.SetEnabled(true);
        host.GetGameObject().SetActive(true);
        host.marks.clear();
        bool destroyed = false;
        auto handle = host.StartRoutine(Forever(host, destroyed));
        StepFrames(2);
        EXPECT_EQ(host.marks.size(), 2u);
        c.stop(*this, handle);
        // Checked before another frame is stepped: stopping must release the locals at once.
        EXPECT_TRUE(destroyed);
        StepFrames(3);
        EXPECT_EQ(host.marks.size(), 2u);
        EXPECT_FALSE(host.IsRoutineRunning(handle));
    }
}

Routine StopsItself(Host& host) {
    host.Mark("before");
    co_await engine::NextFrame{};
    host.StopAllRoutines();
    host.Mark("after-stop");  // runs to its next wait, then never again
    co_await engine::NextFrame{};
    host.Mark("never");
}

TEST_F(RoutineTest, RoutineStoppingItselfIsSafe) {
    host.StartRoutine(StopsItself(host));
    // Four frames leave room for the last mark to appear if the stopped routine were resumed.
    StepFrames(4);
    ASSERT_EQ(host.marks.size(), 2u);
    EXPECT_EQ(host.marks[1].substr(0, 10), "after-stop");
}

Routine WaitsForFlag(Host& host, const bool& flag) {
    // Captures the flag by reference, so the wait sees the change the test makes later. The flag
    // must outlive the routine's wait.
    co_await engine::WaitUntil{[&flag] { return flag; }};
    host.Mark("done");
}

TEST_F(RoutineTest, WaitUntilResumesInTheFrameTheConditionHolds) {
    bool flag = false;
    host.StartRoutine(WaitsForFlag(host, flag));
    StepFrames(3);
    EXPECT_TRUE(host.marks.empty());
    flag = true;
    StepFrames(1);
    // Frames 1 to 3 find the flag false; it is set between frames, so frame 4 is the first that
    // can resume.
    EXPECT_EQ(host.marks, (std::vector<std::string>{"done@4"}));
}

}  // namespace
