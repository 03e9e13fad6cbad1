#include <functional>
#include <string>
#include <vector>

#include "engine/physics/physics.hpp"
#include "support/headless_fixture.hpp"

namespace {

using engine::BoxCollider2D;
using engine::Collider2D;
using engine::GameObject;
using engine::Vec2;

// Records "<own object>+<other object>" on enter and "<own object>-<other object>" on exit.
class TriggerLog : public engine::Behaviour {
public:
    std::vector<std::string>* log = nullptr;
    void OnTriggerEnter2D(Collider2D& other) override { Record('+', other); }
    void OnTriggerExit2D(Collider2D& other) override { Record('-', other); }

private:
    void Record(char what, Collider2D& other) {
        log->push_back(GetGameObject().Name() + what + other.GetGameObject().Name());
    }
};

// Outlives the engine (a base is destroyed after the classes built on it), so the exits
// reported while the engine shuts down have somewhere to go.
struct EventLog {
    std::vector<std::string> events;
};

class TriggerTest : protected EventLog, public testing_support::HeadlessTest {
protected:
    GameObject& Body(const std::string& name, Vec2 position, bool trigger) {
        GameObject& object = CreateObject(name);
        object.SetPosition(position);
        auto& box = object.AddComponent<BoxCollider2D>();
        box.SetSize({2, 2});
        box.SetTrigger(trigger);
        object.AddComponent<TriggerLog>().log = &events;
        return object;
    }
    // The events of one frame, then forgotten.
    std::vector<std::string> Frame() {
        StepFrames(1);
        return std::exchange(events, {});
    }
};

using Events = std::vector<std::string>;

struct MoveCase {
    std::string label;
    bool boxIsTrigger;
    std::vector<Vec2> positions;  // where the box stands in successive frames
    std::vector<Events> expected;  // the events of each of those frames
};
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.label; }

class TriggerMoveTest : public TriggerTest, public testing::WithParamInterface<MoveCase> {};

TEST_P(TriggerMoveTest, ReportsWhenBoundsStartAndStopOverlapping) {
    Body("Zone", {0, 0}, true);
    GameObject& box = Body("Box", {10, 0}, GetParam().boxIsTrigger);
    ASSERT_EQ(GetParam().positions.size(), GetParam().expected.size());
    for (std::size_t i = 0; i < GetParam().positions.size(); ++i) {
        box.SetPosition(GetParam().positions[i]);
        EXPECT_EQ(Frame(), GetParam().expected[i]) << "frame " << i;
    }
}

const Events k_Enter{"Zone+Box", "Box+Zone"};
const Events k_Exit{"Zone-Box", "Box-Zone"};

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerMoveTest,
    testing::Values(
        MoveCase{"InStayOutIn", false, {{10, 0}, {1, 1}, {-1, 0}, {5, 5}, {0, 0}}, {{}, k_Enter, {}, k_Exit, k_Enter}},
        MoveCase{"TwoTriggersAlsoMeet", true, {{1.5f, 0}, {3, 0}}, {k_Enter, k_Exit}},
        MoveCase{"SharedEdgeIsNotOverlap", false, {{2, 0}, {1.99f, 0}, {0, -2}}, {{}, k_Enter, k_Exit}},
        MoveCase{"JumpingAcrossBetweenFramesSeesNothing", false, {{-10, 0}, {10, 0}}, {{}, {}}}),
    [](const testing::TestParamInfo<MoveCase>& info) { return info.param.label; });

TEST_F(TriggerTest, TwoSolidCollidersNeverReport) {
    Body("A", {0, 0}, false);
    Body("B", {0.5f, 0}, false);
    EXPECT_TRUE(Frame().empty());
}

struct EndCase {
    std::string label;
    std::function<void(GameObject& box)> end;
    Events expected;  // reported as the contact ends, in that frame
};
void PrintTo(const EndCase& c, std::ostream* os) { *os << c.label; }

class TriggerEndTest : public TriggerTest, public testing::WithParamInterface<EndCase> {};

TEST_P(TriggerEndTest, ContactEndsOnceWhenTheBoxGoesAway) {
    Body("Zone", {0, 0}, true);
    GameObject& box = Body("Box", {0, 0}, false);
    ASSERT_EQ(Frame(), k_Enter);
    GetParam().end(box);
    EXPECT_EQ(Frame(), GetParam().expected);
    EXPECT_TRUE(Frame().empty());  // nothing more, not even a fresh enter
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TriggerEndTest,
    testing::Values(
        // A disabled collider's own object still hears of it; a deactivated or destroyed one does not.
        EndCase{"ColliderDisabled", [](GameObject& box) { box.GetComponent<BoxCollider2D>()->SetEnabled(false); },
                k_Exit},
        EndCase{"ObjectDeactivated", [](GameObject& box) { box.SetActive(false); }, {"Zone-Box"}},
        EndCase{"ObjectDestroyed", [](GameObject& box) { engine::Destroy(box); }, {"Zone-Box"}},
        EndCase{"ColliderDestroyed", [](GameObject& box) { engine::Destroy(*box.GetComponent<BoxCollider2D>()); },
                k_Exit}),
    [](const testing::TestParamInfo<EndCase>& info) { return info.param.label; });

TEST_F(TriggerTest, AHandlerThatDestroysItsOtherColliderLeavesASoundState) {
    // The zone eats whatever enters it.
    class Eater : public engine::Behaviour {
    public:
        void OnTriggerEnter2D(Collider2D& other) override { engine::Destroy(other.GetGameObject()); }
    };
    GameObject& zone = Body("Zone", {0, 0}, true);
    zone.AddComponent<Eater>();
    Body("A", {0, 0}, false);
    Body("B", {0.5f, 0}, false);
    // An object already being destroyed hears nothing more.
    EXPECT_EQ(Frame(), (Events{"Zone+A", "Zone+B", "Zone-A", "Zone-B"}));
    EXPECT_EQ(ActiveScene().Find("A"), nullptr);
    EXPECT_TRUE(Frame().empty());
    Body("C", {0, 0}, false);
    EXPECT_EQ(Frame(), (Events{"Zone+C", "Zone-C"}));
}

}  // namespace
