/*
 * Logs the lifecycle hooks of behaviours as text and compares the log with the expected sequence
 * after creation, activation, destruction, scene loads and engine shutdown. Recorders write
 * through one global pointer, which a test aims at its own list, and tests clear that list to
 * isolate the calls of the next step. Other tests cover weak references and scaled time.
 */
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/core/time.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::Behaviour;
using engine::GameObject;

// Null means nobody is listening, and hooks are then dropped.
std::vector<std::string>* g_calls = nullptr;

// Records every lifecycle call it receives as "<object name>.<hook>".
class Recorder : public Behaviour {
public:
    // Runs after the Update entry is logged, so whatever it causes appears behind that entry.
    std::function<void(Recorder&)> onUpdate;

    void Awake() override { Record("Awake"); }
    void OnEnable() override { Record("OnEnable"); }
    void Start() override { Record("Start"); }
    void Update() override {
        Record("Update");
        if (onUpdate) onUpdate(*this);
    }
    void LateUpdate() override { Record("LateUpdate"); }
    void OnDisable() override { Record("OnDisable"); }
    void OnDestroy() override { Record("OnDestroy"); }

private:
    void Record(const char* hook) {
        if (g_calls) g_calls->push_back(GetGameObject().Name() + "." + hook);
    }
};

class LifecycleTest : public testing_support::HeadlessTest {
protected:
    LifecycleTest() { g_calls = &calls; }
    // The list dies before the base fixture does, so hooks that run during the base's teardown
    // must find null instead of a dead vector.
    ~LifecycleTest() override { g_calls = nullptr; }
    std::vector<std::string> calls;
};

TEST_F(LifecycleTest, HooksRunInFrameOrder) {
    auto& object = CreateObject("A");
    object.AddComponent<Recorder>();
    // Both hooks run inside AddComponent, without waiting for a frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Awake", "A.OnEnable"}));
    calls.clear();
    StepFrames(2);
    // Start comes once, ahead of the first Update; the second frame adds just the two updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Start", "A.Update", "A.LateUpdate", "A.Update", "A.LateUpdate"}));
    calls.clear();
    engine::Destroy(object);
    EXPECT_TRUE(calls.empty());  // deferred to the end of the frame
    // Taken after the request, the reference still holds, because the object lives until the frame
    // ends.
    engine::Ref<GameObject> ref(object);
    EXPECT_TRUE(ref);
    StepFrames(1);
    // Once destroy is requested the object gets no more updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"A.OnDisable", "A.OnDestroy"}));
    EXPECT_FALSE(ref);
}

TEST_F(LifecycleTest, InactiveObjectAwakesWhenFirstActivatedAndCascadesToChildren) {
    auto& parent = CreateObject("P");
    auto& child = parent.CreateChild("C");
    // Must come before AddComponent, otherwise the recorder would awake at once.
    parent.SetActive(false);
    child.AddComponent<Recorder>();
    EXPECT_TRUE(calls.empty());
    parent.SetActive(true);
    EXPECT_EQ(calls, (std::vector<std::string>{"C.Awake", "C.OnEnable"}));
    calls.clear();
    parent.SetActive(false);
    EXPECT_EQ(calls, (std::vector<std::string>{"C.OnDisable"}));
    // The parent's state hides the child without changing the child's own flag, which is what lets
    // it return when the parent does.
    EXPECT_FALSE(child.ActiveInHierarchy());
    EXPECT_TRUE(child.ActiveSelf());
}

TEST_F(LifecycleTest, ObjectsCreatedAndDestroyedDuringUpdateAreSafe) {
    auto& a = CreateObject("A");
    auto& b = CreateObject("B");
    auto& recorderA = a.AddComponent<Recorder>();
    b.AddComponent<Recorder>();
    engine::Ref<GameObject> refB(&b);
    // Uses up both Starts so that the next frame shows updates alone.
    StepFrames(1);
    calls.clear();
    recorderA.onUpdate = [&](Recorder&) {
        // A was created first and updates first, so B's turn in this frame is still ahead when its
        // destruction is requested.
        if (refB) engine::Destroy(*refB);
        auto& spawned = CreateObject("S");
        spawned.AddComponent<Recorder>();
        // Clearing the callback destroys this lambda and its captures, so it has to be the last
        // statement. It also limits the spawning to one frame.
        recorderA.onUpdate = nullptr;
    };
    StepFrames(1);
    // B is skipped from the moment its destroy is requested and goes at the end of the
    // frame; S awakes at once and starts next frame.
    EXPECT_EQ(calls, (std::vector<std::string>{"A.Update", "S.Awake", "S.OnEnable", "A.LateUpdate", "B.OnDisable",
                                               "B.OnDestroy"}));
    EXPECT_FALSE(refB);
    calls.clear();
    StepFrames(1);
    // S.Start precedes A.Update although S is the newest object: pending Starts run before the
    // frame's updates.
    EXPECT_EQ(calls, (std::vector<std::string>{"S.Start", "A.Update", "S.Update", "A.LateUpdate", "S.LateUpdate"}));
}

TEST_F(LifecycleTest, WeakReferenceReadsEmptyAfterDestroy) {
    auto& object = CreateObject("A");
    auto& recorder = object.AddComponent<Recorder>();
    engine::Ref<Recorder> ref(recorder);
    engine::Ref<GameObject> objectRef(object);
    engine::Destroy(object);
    // A destroy request alone does not empty a reference; the end of the frame does, for the
    // component and its object alike.
    EXPECT_TRUE(ref);
    StepFrames(1);
    EXPECT_FALSE(ref);
    EXPECT_FALSE(objectRef);
    EXPECT_EQ(ref.Get(), nullptr);
}

TEST_F(LifecycleTest, SceneLoadKeepsOnlySurvivingObjects) {
    auto& keep = CreateObject("Keep");
    keep.AddComponent<Recorder>();
    GetEngine().Scenes().DontDestroyOnLoad(keep);
    CreateObject("Gone").AddComponent<Recorder>();
    GetEngine().Scenes().SetSource([](const std::string& name) -> std::unique_ptr<engine::Scene> {
        if (name != "Next") return nullptr;
        auto scene = std::make_unique<engine::Scene>(name);
        // The object is built inside the source, yet it awakes after the old scene's objects are
        // destroyed, as the final check shows.
        scene->CreateObject("New").AddComponent<Recorder>();
        return scene;
    });
    // Gets the Start calls out of the way before the log is cleared.
    StepFrames(1);
    calls.clear();
    engine::LoadScene("Next");
    StepFrames(1);
    EXPECT_EQ(GetEngine().Scenes().ActiveScene().Name(), "Next");
    EXPECT_NE(GetEngine().Scenes().Find("Keep"), nullptr);
    EXPECT_EQ(GetEngine().Scenes().Find("Gone"), nullptr);
    EXPECT_NE(GetEngine().Scenes().Find("New"), nullptr);
    // Keep and Gone first log an Update and a LateUpdate each. The last four entries are the scene
    // change, and Keep must not appear among them.
    auto afterUpdates = std::vector<std::string>(calls.end() - 4, calls.end());
    EXPECT_EQ(afterUpdates, (std::vector<std::string>{"Gone.OnDisable", "Gone.OnDestroy", "New.Awake", "New.OnEnable"}));
}

TEST_F(LifecycleTest, LoadingAnUnknownSceneKeepsTheCurrentOne) {
    CreateObject("Stay");
    // A null scene is how a source reports that it does not know the name.
    GetEngine().Scenes().SetSource([](const std::string&) { return nullptr; });
    engine::LoadScene("Missing");
    StepFrames(1);
    EXPECT_NE(GetEngine().Scenes().Find("Stay"), nullptr);
    EXPECT_TRUE(Logged().Contains(engine::LogLevel::Error, "\"Missing\" could not be loaded"));
}

// Works without the fixture because the engine has to end inside the test, while the list can
// still be read.
TEST(EngineShutdownTest, EndingTheEngineDisablesAndDestroysEveryObject) {
    std::vector<std::string> calls;
    g_calls = &calls;
    {
        testing_support::TempDir dir;
        engine::HeadlessPlatform platform(dir.Str());
        // Declared last of the three, so it is destroyed first, while the platform and folder it
        // uses still exist.
        engine::Engine engine(platform);
        auto& kept = engine.Scenes().ActiveScene().CreateObject("Kept");
        kept.AddComponent<Recorder>();
        engine.Scenes().DontDestroyOnLoad(kept);
        engine.Scenes().ActiveScene().CreateObject("Plain").AddComponent<Recorder>();
        calls.clear();
    }
    g_calls = nullptr;
    // Kept was created first but goes last: the active scene is torn down before the one that
    // survives loads.
    EXPECT_EQ(calls, (std::vector<std::string>{"Plain.OnDisable", "Plain.OnDestroy", "Kept.OnDisable", "Kept.OnDestroy"}));
}

TEST_F(LifecycleTest, TimeScaleScalesDeltaButNotRealtime) {
    GetEngine().SetTimeScale(2.0f);
    // Sixty frames of 1/60 s make 1 s of real time, which a scale of 2 turns into 2 s of game
    // time.
    StepFrames(60);
    EXPECT_NEAR(engine::Time::Elapsed(), 2.0, 1e-9);
    EXPECT_NEAR(engine::Time::RealtimeElapsed(), 1.0, 1e-9);
    EXPECT_EQ(engine::Time::FrameCount(), 60u);
}

}  // namespace
