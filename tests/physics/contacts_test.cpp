// Contacts as game code sees them: which way a collision's normal points, and one trigger enter
// per entry and one exit per leaving whatever the callbacks do to the colliders.

#include "tests/physics/physics_scene.h"

namespace sr::test {
namespace {

struct NormalCase {
    const char* name;
    float headingDegrees;  // the mover's heading about up
    glm::vec3 start;       // the cube's start, in the mover's heading frame (x right, z forward)
    glm::vec3 wallCenter;  // in the same frame
    glm::vec3 wallSize;
    bool headOn;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const NormalCase& c, std::ostream* os) { *os << c.name; }
};

class CollisionNormal : public PhysicsScene, public ::testing::WithParamInterface<NormalCase> {};

// A stack cube carried along its heading, meeting a wall: the first contact's normal points from
// the wall towards the cube, so it is against the cube's forward direction only on a head-on hit.
TEST_P(CollisionNormal, PointsAgainstTheCubesForwardOnlyWhenItRunsHeadOnIntoTheWall) {
    const NormalCase& k = GetParam();
    const glm::quat heading = glm::angleAxis(glm::radians(k.headingDegrees), glm::vec3(0, 1, 0));
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(100, 1, 100), kGround);
    GameObject* wall = box("Wall", heading * k.wallCenter, k.wallSize, kObstacle);
    wall->transform().setRotation(heading);
    auto* wallRec = wall->addComponent<ContactRecorder>();

    GameObject* holder = object("Holder", heading * k.start);
    holder->transform().setRotation(heading);
    holder->addComponent<Mover>()->velocity = heading * glm::vec3(0, 0, 5);
    GameObject* cube = box("Cube", glm::vec3(0), glm::vec3(1), kCube, &holder->transform());
    body(cube, false,
         RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
             RigidbodyConstraints::FreezePositionZ);
    auto* rec = cube->addComponent<ContactRecorder>();

    framesUntil([&] { return !rec->only("collisionEnter Wall").empty(); }, 100);
    const Collision* hit = nullptr;
    for (auto& c : rec->collisions)
        if (c.gameObject == wall) hit = &c;
    ASSERT_NE(hit, nullptr) << "no collision with the wall";
    ASSERT_FALSE(hit->contacts.empty());
    EXPECT_EQ(hit->collider, wall->getComponent<Collider>());
    const glm::vec3 n = hit->contacts[0].normal;
    EXPECT_NEAR(glm::length(n), 1.0f, 1e-3f);
    EXPECT_EQ(glm::dot(n, cube->transform().forward()) < 0.0f, k.headOn) << "normal " << n.x << " " << n.y << " " << n.z;

    // The wall hears the same contact with the normal the other way round.
    ASSERT_FALSE(wallRec->collisions.empty());
    EXPECT_EQ(wallRec->collisions[0].gameObject, cube);
    EXPECT_NEAR(glm::dot(wallRec->collisions[0].contacts[0].normal, n), -1.0f, 1e-4f);
    // Head on, the cube was closing on the wall.
    if (k.headOn) {
        EXPECT_LT(glm::dot(hit->relativeVelocity, n), -1.0f);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Walls, CollisionNormal,
    ::testing::Values(
        NormalCase{"headOn", 0, {0, 0.5f, 0}, {0, 1, 4}, {4, 2, 0.5f}, true},
        NormalCase{"headOnTurnedRight", 90, {0, 0.5f, 0}, {0, 1, 4}, {4, 2, 0.5f}, true},
        NormalCase{"headOnTurnedHalfway", 45, {0, 0.5f, 0}, {0, 1, 4}, {4, 2, 0.5f}, true},
        NormalCase{"headOnBelowTheTopEdge", 0, {0, 0.5f, 0}, {0, 0.45f, 4}, {4, 0.9f, 0.5f}, true},
        // Riding on the top of a long low wall: the contact is the top face.
        NormalCase{"slidingOverTheTop", 0, {0, 1.5f, 2}, {0, 0.5f, 8}, {4, 1, 12}, false},
        NormalCase{"slidingOverTheTopTurned", 90, {0, 1.5f, 2}, {0, 0.5f, 8}, {4, 1, 12}, false},
        // Grazing the side of a wall that runs along the track.
        NormalCase{"alongItsSide", 0, {0, 0.5f, 4}, {0.99f, 1, 8}, {1, 2, 12}, false},
        NormalCase{"alongItsSideTurned", 90, {0, 0.5f, 4}, {-0.99f, 1, 8}, {1, 2, 12}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// --- triggers ---

enum class Actor { None, Trigger, Mover };
enum class Action { None, DisableOtherCollider, DeactivateOtherObject, DisableOwnCollider, DeactivateOwnObject };

struct TriggerCase {
    const char* name;
    Actor actor;
    Action action;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const TriggerCase& c, std::ostream* os) { *os << c.name; }
};

class TriggerCount : public PhysicsScene, public ::testing::WithParamInterface<TriggerCase> {};

// Enters and exits as one side heard them: every enter is followed by its exit before the next.
void expectAlternating(const std::vector<std::string>& ev, size_t entries, const std::string& other) {
    ASSERT_EQ(ev.size(), entries * 2) << ::testing::PrintToString(ev);
    for (size_t i = 0; i < ev.size(); ++i)
        EXPECT_EQ(ev[i], std::string(i % 2 ? "triggerExit " : "triggerEnter ") + other) << i;
}

TEST_P(TriggerCount, OneEnterPerEntryAndOneExitPerLeavingWhateverTheCallbackDoesToTheColliders) {
    const TriggerCase& k = GetParam();
    GameObject* trig = box("Gate", glm::vec3(0, 0.5f, 6), glm::vec3(4, 2, 4), kTrigger, nullptr, true);
    auto* trigRec = trig->addComponent<ContactRecorder>();
    GameObject* mover = box("Runner", glm::vec3(0, 0.5f, 0), glm::vec3(1), kPlayer);
    body(mover, /*kinematic*/ true);
    mover->addComponent<Mover>()->velocity = glm::vec3(0, 0, 5);
    auto* moverRec = mover->addComponent<ContactRecorder>();

    GameObject* actorObj = k.actor == Actor::Trigger ? trig : mover;
    GameObject* otherObj = k.actor == Actor::Trigger ? mover : trig;
    GameObject* touched = nullptr;  // what the action switched off, switched on again later
    bool acted = false;
    auto* actorRec = actorObj->getComponent<ContactRecorder>();
    actorRec->onEnter = [&](ContactRecorder&, Collider&) {
        if (acted) return;
        acted = true;
        switch (k.action) {
            case Action::None: break;
            case Action::DisableOtherCollider: otherObj->getComponent<Collider>()->setEnabled(false); break;
            case Action::DeactivateOtherObject: otherObj->setActive(false); break;
            case Action::DisableOwnCollider: actorObj->getComponent<Collider>()->setEnabled(false); break;
            case Action::DeactivateOwnObject: actorObj->setActive(false); break;
        }
        touched = k.action == Action::DisableOtherCollider || k.action == Action::DeactivateOtherObject ? otherObj
                                                                                                      : actorObj;
    };
    framesUntil([&] { return acted; }, 100);
    ASSERT_TRUE(acted);
    frames(5);  // still well inside the gate (4 units deep at 5 units per second)
    if (k.action == Action::DisableOtherCollider || k.action == Action::DisableOwnCollider)
        touched->getComponent<Collider>()->setEnabled(true);
    else if (k.action != Action::None)
        touched->setActive(true);
    frames(100);  // the runner leaves the gate

    const bool twice = k.action != Action::None;
    const bool deactivated = k.action == Action::DeactivateOtherObject || k.action == Action::DeactivateOwnObject;
    // A behaviour whose own object was switched off hears nothing meanwhile; every other one
    // hears each entry and each leaving exactly once.
    if (!(deactivated && touched == trig)) expectAlternating(trigRec->events, twice ? 2 : 1, "Runner");
    if (!(deactivated && touched == mover)) expectAlternating(moverRec->events, twice ? 2 : 1, "Gate");
    if (deactivated) {
        auto* quiet = touched == trig ? trigRec : moverRec;
        for (size_t i = 1; i < quiet->events.size(); ++i)
            EXPECT_FALSE(quiet->events[i] == quiet->events[i - 1] && quiet->events[i].rfind("triggerExit", 0) == 0);
    }
    EXPECT_EQ(physics.stats().touching, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Callbacks, TriggerCount,
    ::testing::Values(TriggerCase{"nothing", Actor::None, Action::None},
                      TriggerCase{"gateDisablesRunnersCollider", Actor::Trigger, Action::DisableOtherCollider},
                      TriggerCase{"gateDeactivatesRunner", Actor::Trigger, Action::DeactivateOtherObject},
                      TriggerCase{"gateDisablesItsOwnCollider", Actor::Trigger, Action::DisableOwnCollider},
                      TriggerCase{"gateDeactivatesItself", Actor::Trigger, Action::DeactivateOwnObject},
                      TriggerCase{"runnerDisablesGatesCollider", Actor::Mover, Action::DisableOtherCollider},
                      TriggerCase{"runnerDeactivatesGate", Actor::Mover, Action::DeactivateOtherObject},
                      TriggerCase{"runnerDisablesItsOwnCollider", Actor::Mover, Action::DisableOwnCollider},
                      TriggerCase{"runnerDeactivatesItself", Actor::Mover, Action::DeactivateOwnObject}),
    [](const auto& info) { return std::string(info.param.name); });

// A gem picked up: the runner's callback destroys it. Nothing more is heard of it, on either side,
// and nothing is left touching once it is gone.
TEST_F(PhysicsScene, AColliderDestroyedInsideAContactCallbackIsSkippedFromThenOn) {
    std::vector<GameObject*> gems;
    for (int i = 0; i < 3; ++i) {
        GameObject* g = box("Gem" + std::to_string(i), glm::vec3(0, 0.5f, 3), glm::vec3(0.5f), kPickup, nullptr, true);
        g->addComponent<ContactRecorder>();
        gems.push_back(g);
    }
    GameObject* runner = box("Runner", glm::vec3(0, 0.5f, 0), glm::vec3(1), kPlayer);
    body(runner, true);
    runner->addComponent<Mover>()->velocity = glm::vec3(0, 0, 5);
    auto* rec = runner->addComponent<ContactRecorder>();
    // The first gem heard destroys every gem: the other two enters of the same step are skipped.
    rec->onEnter = [&](ContactRecorder&, Collider&) {
        for (GameObject* g : gems) world.destroy(g);
    };
    frames(100);
    EXPECT_EQ(rec->only("triggerEnter").size(), 1u) << ::testing::PrintToString(rec->events);
    EXPECT_TRUE(rec->only("triggerExit").empty());
    EXPECT_EQ(physics.stats().touching, 0);
    EXPECT_EQ(physics.stats().colliders, 1);
}

}  // namespace
}  // namespace sr::test
