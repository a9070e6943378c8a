// Transforms and bodies in step both ways: moving, re-parenting and scaling objects moves their
// bodies and colliders; simulated bodies write their pose back.

#include "tests/physics/physics_scene.h"

namespace sr::test {
namespace {

float topBelow(PhysicsWorld& physics, glm::vec3 from, int layer) {
    RaycastHit hit;
    LayerMask m{1u << layer};
    if (!physics.raycast(from, glm::vec3(0, -1, 0), INFINITY, m, hit)) return -1e9f;
    return hit.point.y;
}

TEST_F(PhysicsScene, ASimulatedBodyFallsAndWritesItsRestingPoseBackToItsTransform) {
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(20, 1, 20), kGround);
    GameObject* ball = object("Ball", glm::vec3(1, 5, 2), kCube);
    ball->addComponent<SphereCollider>()->setRadius(0.5f);
    body(ball, false);
    frames(150);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(ball->transform().position().x, 1.0f, 1e-3f);
    EXPECT_TRUE(ball->getComponent<RigidBody>()->isSleeping() ||
                glm::length(ball->getComponent<RigidBody>()->velocity()) < 0.05f);
}

struct MoveCase {
    const char* name;
    bool kinematicBody;  // the collider has a kinematic body; otherwise it is static
    bool moveParent;     // move its parent rather than the object itself
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.name; }
};

class MovedCollider : public PhysicsScene, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MovedCollider, IsFoundWhereItsTransformNowIsWithoutWaitingForAStep) {
    const MoveCase& k = GetParam();
    GameObject* parent = object("Parent", glm::vec3(0));
    GameObject* plate = box("Plate", glm::vec3(0, 1, 0), glm::vec3(2, 0.2f, 2), kGround, &parent->transform());
    if (k.kinematicBody) body(plate, true);
    frames(2);
    EXPECT_NEAR(topBelow(physics, glm::vec3(0, 10, 0), kGround), 1.1f, 1e-3f);
    Transform& moved = k.moveParent ? parent->transform() : plate->transform();
    moved.setPosition(moved.position() + glm::vec3(5, 2, 0));
    EXPECT_NEAR(topBelow(physics, glm::vec3(5, 10, 0), kGround), 3.1f, 1e-3f);
    EXPECT_LT(topBelow(physics, glm::vec3(0, 10, 0), kGround), -1e8f);
    frames(3);
    EXPECT_NEAR(topBelow(physics, glm::vec3(5, 10, 0), kGround), 3.1f, 1e-3f);
    // Turned a quarter about z by its parent: the plate now stands on its edge.
    parent->transform().setRotation(glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 0, 1)));
    const glm::vec3 c = plate->transform().position();
    EXPECT_NEAR(topBelow(physics, c + glm::vec3(0, 10, 0), kGround), c.y + 1.0f, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MovedCollider,
                         ::testing::Values(MoveCase{"staticItself", false, false}, MoveCase{"staticByParent", false, true},
                                           MoveCase{"kinematicItself", true, false},
                                           MoveCase{"kinematicByParent", true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TeleportCase {
    const char* name;
    enum Kind { Static, Kinematic, Simulated } kind;
    friend void PrintTo(const TeleportCase& c, std::ostream* os) { *os << c.name; }
};

class TeleportedBeforeTheStep : public PhysicsScene, public ::testing::WithParamInterface<TeleportCase> {};

// Moved far (well past its broadphase bounds) into a box asleep on the ground, between steps:
// the very next step meets it there, each time it is moved, whoever refits its bounds.
TEST_P(TeleportedBeforeTheStep, MeetsWhatItLandsInOnThatStep) {
    const TeleportCase& k = GetParam();
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(200, 1, 20), kGround);
    GameObject* sleeper = box("Sleeper", glm::vec3(0, 0.5f, 0), glm::vec3(1), kCube);
    body(sleeper, false);
    auto* rec = sleeper->addComponent<ContactRecorder>();
    GameObject* mover = box("Mover", glm::vec3(-60, 5, 0), glm::vec3(1), kObstacle);
    if (k.kind != TeleportCase::Static) body(mover, k.kind == TeleportCase::Kinematic, RigidbodyConstraints::FreezeAll);
    frames(150);  // long enough for the sleeper to fall asleep
    for (float x : {0.0f, 60.0f}) {
        sleeper->transform().setPosition(glm::vec3(x, 0.5f, 0));
        frames(150);
        rec->events.clear();
        mover->transform().setPosition(glm::vec3(x + 0.6f, 0.8f, 0));
        RaycastHit hit;  // a ray that cannot meet the mover leaves its move to the step
        physics.raycast(glm::vec3(x + 0.6f, 10, 0), glm::vec3(0, -1, 0), 20.0f, LayerMask{1u << kGround}, hit);
        frames(1);
        EXPECT_EQ(rec->only("collisionEnter"), std::vector<std::string>{"collisionEnter Mover"}) << "at x " << x;
        mover->transform().setPosition(glm::vec3(x - 60, 5, 0));
        frames(1);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TeleportedBeforeTheStep,
                         ::testing::Values(TeleportCase{"staticCollider", TeleportCase::Static},
                                           TeleportCase{"kinematicBody", TeleportCase::Kinematic},
                                           TeleportCase{"simulatedBody", TeleportCase::Simulated}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsScene, ScalingAnObjectResizesItsCollider) {
    GameObject* pillar = box("Pillar", glm::vec3(0, 0.5f, 0), glm::vec3(1), kObstacle);
    frames(1);
    EXPECT_NEAR(topBelow(physics, glm::vec3(0, 10, 0), kObstacle), 1.0f, 1e-3f);
    pillar->transform().setLocalScale(glm::vec3(1, 3, 1));
    EXPECT_NEAR(topBelow(physics, glm::vec3(0, 10, 0), kObstacle), 2.0f, 1e-3f);
    EXPECT_NEAR(topBelow(physics, glm::vec3(0.45f, 10, 0), kObstacle), 2.0f, 1e-3f);
    EXPECT_LT(topBelow(physics, glm::vec3(0.55f, 10, 0), kObstacle), -1e8f);
}

TEST_F(PhysicsScene, AColliderReparentedUnderABodyMovesWithThatBody) {
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(20, 1, 20), kGround);
    GameObject* crate = box("Crate", glm::vec3(0, 3, 0), glm::vec3(1), kCube);
    RigidBody* rb = body(crate, false, RigidbodyConstraints::FreezeRotation);
    GameObject* flag = box("Flag", glm::vec3(4, 5, 0), glm::vec3(0.2f), kPickup);
    EXPECT_EQ(flag->getComponent<Collider>()->attachedRigidBody(), nullptr);
    frames(1);
    flag->transform().setParent(&crate->transform(), false);
    flag->transform().setLocalPosition(glm::vec3(0, 1, 0));
    EXPECT_EQ(flag->getComponent<Collider>()->attachedRigidBody(), rb);
    frames(100);
    // The crate landed on the ground with the flag's box as part of its shape.
    EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.02f);
    EXPECT_NEAR(topBelow(physics, glm::vec3(0, 10, 0), kPickup), 0.5f + 1.0f + 0.1f, 0.03f);
    // Taken off again, the flag stays where it was: static.
    flag->transform().setParent(nullptr, true);
    EXPECT_EQ(flag->getComponent<Collider>()->attachedRigidBody(), nullptr);
    crate->transform().setPosition(glm::vec3(5, 0.5f, 0));
    frames(2);
    EXPECT_NEAR(topBelow(physics, glm::vec3(0, 10, 0), kPickup), 1.6f, 0.03f);
}

struct VelocityCase {
    const char* name;
    float mass;
    uint32_t constraints;
    glm::vec3 expected;  // velocity after a change of (3, 4, 0) with gravity off
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const VelocityCase& c, std::ostream* os) { *os << c.name; }
};

class VelocityChange : public PhysicsScene, public ::testing::WithParamInterface<VelocityCase> {};

TEST_P(VelocityChange, IsTheSameWhateverTheMassAndLeavesFrozenAxesAlone) {
    const VelocityCase& k = GetParam();
    GameObject* o = box("Thing", glm::vec3(0, 10, 0), glm::vec3(1), kCube);
    RigidBody* rb = body(o, false, k.constraints);
    rb->setMass(k.mass);
    rb->setUseGravity(false);
    frames(1);
    rb->addVelocityChange(glm::vec3(3, 4, 0));
    frames(50);
    EXPECT_NEAR(rb->velocity().x, k.expected.x, 1e-3f);
    EXPECT_NEAR(rb->velocity().y, k.expected.y, 1e-3f);
    EXPECT_NEAR(o->transform().position().x, k.expected.x * 1.0f, 0.01f);
    EXPECT_NEAR(o->transform().position().y, 10.0f + k.expected.y * 1.0f, 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Masses, VelocityChange,
                         ::testing::Values(VelocityCase{"light", 0.1f, 0, {3, 4, 0}},
                                           VelocityCase{"heavy", 80.0f, 0, {3, 4, 0}},
                                           VelocityCase{"frozenSideways", 1.0f, RigidbodyConstraints::FreezePositionX,
                                                        {0, 4, 0}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The character's death: a kinematic body carried by the stack is let go, its constraints
// cleared, thrown forward by a velocity change, pushed by its constant force.
TEST_F(PhysicsScene, AKinematicBodyTurnedSimulatedFliesOffWithItsVelocityChangeAndConstantForce) {
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(200, 1, 200), kGround);
    GameObject* holder = object("Holder", glm::vec3(0, 2, 0));
    holder->addComponent<Mover>()->velocity = glm::vec3(0, 0, 5);
    GameObject* dummy = box("Dummy", glm::vec3(0), glm::vec3(0.5f, 1.8f, 0.5f), kPlayer, &holder->transform());
    RigidBody* rb = body(dummy, true, RigidbodyConstraints::FreezeAll);
    auto* push = dummy->addComponent<ConstantForce>();
    push->force = glm::vec3(0, 0, 20);
    push->setEnabled(false);
    frames(10);
    EXPECT_NEAR(dummy->transform().position().z, 1.0f, 1e-3f);
    dummy->transform().setParent(nullptr, true);
    rb->setKinematic(false);
    rb->clearConstraints();
    rb->addVelocityChange(glm::vec3(0, 0, 10));
    push->setEnabled(true);
    EXPECT_NEAR(rb->velocity().z, 10.0f, 1e-4f);
    frames(1);
    // 10 units per second plus 20 N on 1 kg for one step.
    EXPECT_NEAR(rb->velocity().z, 10.0f + 20.0f * 0.02f, 1e-3f);
    EXPECT_GT(dummy->transform().position().z, 1.0f + 0.2f - 1e-3f);
    push->setEnabled(false);
    const float vz = rb->velocity().z;
    frames(1);
    EXPECT_NEAR(rb->velocity().z, vz, 1e-3f);
}

}  // namespace
}  // namespace sr::test
