// Rays: the closest collider on the layers asked for, triggers on request, and no length limit.

#include "tests/physics/physics_scene.h"

namespace sr::test {
namespace {

LayerMask maskOf(std::initializer_list<int> layers) {
    LayerMask m;
    for (int l : layers) m.bits |= 1u << l;
    return m;
}

struct MaskCase {
    const char* name;
    LayerMask mask;
    QueryTriggers triggers;
    const char* expectHit;  // null: no hit
    float distance;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

class RayMask : public PhysicsScene, public ::testing::WithParamInterface<MaskCase> {};

// Down from y = 20 through, top to bottom: a body on "Cube" with a child collider on "Obstacle"
// above it, a static box on "Obstacle", a trigger on "Pickup", and the ground.
TEST_P(RayMask, HitsTheClosestColliderOnTheLayersAskedForAndNothingElse) {
    const MaskCase& k = GetParam();
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(20, 1, 20), kGround);
    box("Pickup", glm::vec3(0, 1.5f, 0), glm::vec3(1), kPickup, nullptr, true);
    box("Block", glm::vec3(0, 3.5f, 0), glm::vec3(1), kObstacle);
    GameObject* carrier = box("Carrier", glm::vec3(0, 6, 0), glm::vec3(1), kCube);
    RigidBody* rb = body(carrier, /*kinematic*/ true);
    box("Antenna", glm::vec3(0, 2, 0), glm::vec3(1), kObstacle, &carrier->transform());
    frames(1);

    RaycastHit hit;
    const bool got = physics.raycast(glm::vec3(0, 20, 0), glm::vec3(0, -1, 0), INFINITY, k.mask, hit, k.triggers);
    if (!k.expectHit) {
        EXPECT_FALSE(got) << "hit " << (got ? hit.collider->gameObject().name() : "");
        return;
    }
    ASSERT_TRUE(got);
    EXPECT_EQ(hit.collider->gameObject().name(), k.expectHit);
    EXPECT_NEAR(hit.distance, k.distance, 1e-3f);
    EXPECT_NEAR(hit.point.y, 20.0f - k.distance, 1e-3f);
    EXPECT_NEAR(hit.normal.y, 1.0f, 1e-4f);
    if (std::string(k.expectHit) == "Antenna") {
        EXPECT_EQ(hit.collider->attachedRigidBody(), rb);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layers, RayMask,
    ::testing::Values(MaskCase{"groundOnly", maskOf({kGround}), QueryTriggers::Collide, "Ground", 20.0f},
                      MaskCase{"obstacleFindsTheBodysChildOnItsOwnLayer", maskOf({kObstacle, kGround}),
                               QueryTriggers::Collide, "Antenna", 11.5f},
                      MaskCase{"cubeFindsTheBodyButNotItsChild", maskOf({kCube}), QueryTriggers::Collide, "Carrier",
                               13.5f},
                      MaskCase{"triggersWhenAsked", maskOf({kPickup, kGround}), QueryTriggers::Collide, "Pickup", 18.0f},
                      MaskCase{"triggersIgnored", maskOf({kPickup, kGround}), QueryTriggers::Ignore, "Ground", 20.0f},
                      MaskCase{"noLayers", LayerMask{}, QueryTriggers::Collide, nullptr, 0.0f},
                      MaskCase{"unusedLayer", maskOf({kPlayer}), QueryTriggers::Collide, nullptr, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

struct ReachCase {
    const char* name;
    glm::vec3 origin;
    glm::vec3 direction;
    float maxDistance;
    bool hits;
    float distance;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const ReachCase& c, std::ostream* os) { *os << c.name; }
};

class RayReach : public PhysicsScene, public ::testing::WithParamInterface<ReachCase> {};

// A finish step far below everything else, as under a stack that climbed a high staircase.
TEST_P(RayReach, AnUnlimitedRayFindsAStepFarBelowAndALimitedOneStopsShort) {
    const ReachCase& k = GetParam();
    box("Step", glm::vec3(0, -800.5f, 0), glm::vec3(4, 1, 4), kGround);
    box("Far", glm::vec3(3000, 0, 0), glm::vec3(1), kDefault);  // stretches the world's bounds
    RaycastHit hit;
    const bool got = physics.raycast(k.origin, k.direction, k.maxDistance, LayerMask::all(), hit);
    ASSERT_EQ(got, k.hits);
    if (!got) return;
    EXPECT_EQ(hit.collider->gameObject().name(), "Step");
    EXPECT_NEAR(hit.distance, k.distance, 2e-3f);
    EXPECT_NEAR(hit.point.y, -800.0f, 2e-3f);
}

INSTANTIATE_TEST_SUITE_P(
    Lengths, RayReach,
    ::testing::Values(ReachCase{"unlimited", {0, 10, 0}, {0, -1, 0}, INFINITY, true, 810.0f},
                      ReachCase{"unlimitedFromHighAbove", {0, 5000, 0}, {0, -1, 0}, INFINITY, true, 5800.0f},
                      ReachCase{"unnormalisedDirection", {0, 10, 0}, {0, -7, 0}, INFINITY, true, 810.0f},
                      ReachCase{"longEnough", {0, 10, 0}, {0, -1, 0}, 811.0f, true, 810.0f},
                      ReachCase{"tooShort", {0, 10, 0}, {0, -1, 0}, 809.0f, false, 0.0f},
                      ReachCase{"upwards", {0, 10, 0}, {0, 1, 0}, INFINITY, false, 0.0f},
                      ReachCase{"besideIt", {10, 10, 0}, {0, -1, 0}, INFINITY, false, 0.0f},
                      ReachCase{"zeroDirection", {0, 10, 0}, {0, 0, 0}, INFINITY, false, 0.0f}),
    [](const auto& info) { return std::string(info.param.name); });

// A ray passes over what it cannot meet without posing it; a later ray that can meet it, and the
// step, find it where it was moved to. A move that also changes the object's layer is taken at once.
TEST_F(PhysicsScene, ARayLeavesMovesItCannotMeetToTheNextQueryThatCan) {
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(40, 1, 40), kGround);
    GameObject* block = box("Block", glm::vec3(-6, 0.5f, 0), glm::vec3(1), kObstacle);
    GameObject* carried = box("Carried", glm::vec3(-6, 0.5f, 6), glm::vec3(1), kPlayer);
    body(carried, /*kinematic*/ true);
    frames(2);
    auto topAt = [&](glm::vec3 at, std::initializer_list<int> layers) {
        RaycastHit hit;
        if (!physics.raycast(at + glm::vec3(0, 10, 0), glm::vec3(0, -1, 0), 20.0f, maskOf(layers), hit)) return std::string("nothing");
        return hit.collider->gameObject().name() + " at " + std::to_string(int(std::lround(10.0f - hit.distance)));
    };
    block->transform().setPosition(glm::vec3(5, 0.5f, 0));
    carried->transform().setPosition(glm::vec3(5, 1.5f, 6));
    EXPECT_EQ(topAt({5, 0, 0}, {kGround}), "Ground at 0");
    EXPECT_EQ(topAt({5, 0, 6}, {kGround}), "Ground at 0");
    EXPECT_EQ(topAt({5, 0, 0}, {kGround, kObstacle}), "Block at 1");
    EXPECT_EQ(topAt({5, 0, 6}, {kGround, kPlayer}), "Carried at 2");
    frames(1);
    EXPECT_EQ(topAt({5, 0, 6}, {kGround, kPlayer}), "Carried at 2");
    EXPECT_EQ(topAt({-6, 0, 6}, {kGround, kPlayer}), "Ground at 0");
    // Moved onto a layer the ray looks for, in the same frame.
    carried->transform().setPosition(glm::vec3(12, 1.5f, 6));
    carried->setLayer(kCube);
    EXPECT_EQ(topAt({12, 0, 6}, {kGround, kCube}), "Carried at 2");
}

struct MovedCase {
    const char* name;
    enum What { Stack, StackToTheStep, Static, StackThenGone } what;
    float holderX;  // where the stack stands at the step
    glm::vec3 to;  // where it moves, without a step in between
    glm::vec3 from;  // the ray's start, straight down
    float maxDistance;
    const char* expectHit;  // null: no hit
    float distance;
    friend void PrintTo(const MovedCase& c, std::ostream* os) { *os << c.name; }
};

class RayAfterMove : public PhysicsScene, public ::testing::WithParamInterface<MovedCase> {};

// What moved since the step (a stack of dynamic cubes carried by a kinematic holder, a static
// box moved by game code) is found where it is now, not where the step left it; rays before and
// after the next step agree. A ray leaves the move for the step to take: a later ray, and the
// step straight after (no sync in between), still find it where it was moved to.
TEST_P(RayAfterMove, FindsWhatMovedSinceTheStepWhereItIsNow) {
    const MovedCase& k = GetParam();
    box("Ground", glm::vec3(0, -0.5f, 0), glm::vec3(40, 1, 40), kGround);
    GameObject* holder = object("Holder", glm::vec3(k.holderX, 0, 0), kPlayer);
    body(holder, /*kinematic*/ true);
    for (int i = 0; i < 3; ++i) {
        GameObject* cube = box("Cube" + std::to_string(i), glm::vec3(0, 0.5f + float(i), 0), glm::vec3(1), kCube,
                               &holder->transform());
        body(cube, false, RigidbodyConstraints::FreezePositionX | RigidbodyConstraints::FreezePositionZ |
                              RigidbodyConstraints::FreezeRotation);
    }
    GameObject* block = box("Block", glm::vec3(-6, 0.5f, 0), glm::vec3(1), kObstacle);
    frames(2);

    if (k.what == MovedCase::Static) block->transform().setPosition(k.to);
    else holder->transform().setPosition(k.to);
    const LayerMask mask = maskOf({kGround, kCube, kObstacle});
    const glm::vec3 from = k.from;
    RaycastHit hit;
    auto check = [&](const char* when) {
        const bool got = physics.raycast(from, glm::vec3(0, -1, 0), k.maxDistance, mask, hit);
        if (!k.expectHit) {
            EXPECT_FALSE(got) << when << ": hit " << (got ? hit.collider->gameObject().name() : "");
            return;
        }
        ASSERT_TRUE(got) << when;
        EXPECT_EQ(hit.collider->gameObject().name(), k.expectHit) << when;
        EXPECT_NEAR(hit.distance, k.distance, 2e-2f) << when;
    };
    check("before the step");
    check("a later ray");
    if (k.what == MovedCase::StackThenGone) {
        // Moved for the ray, then out of the world before the step: nothing of it is left behind.
        for (int i = 0; i < 3; ++i) holder->transform().child(size_t(i))->gameObject().getComponent<RigidBody>()->setEnabled(false);
        for (int i = 0; i < 3; ++i) holder->transform().child(size_t(i))->gameObject().getComponent<Collider>()->setEnabled(false);
        frames(1);
        EXPECT_TRUE(physics.raycast(from, glm::vec3(0, -1, 0), k.maxDistance, mask, hit));
        EXPECT_EQ(hit.collider->gameObject().name(), "Ground");
        return;
    }
    // The step must not move the answer (the stack's cubes rest on the ground).
    if (k.what != MovedCase::StackToTheStep) {
        physics.syncTransforms();
        check("after syncing");
    }
    frames(1);
    check("after the step");
}

INSTANTIATE_TEST_SUITE_P(
    Moves, RayAfterMove,
    ::testing::Values(
        MovedCase{"stackIntoTheRay", MovedCase::Stack, 6, {0, 0, 0}, {0, 10, 0}, 20.0f, "Cube2", 7.0f},
        MovedCase{"stackOutOfTheRay", MovedCase::Stack, 0, {12, 0, 0}, {0, 10, 0}, 20.0f, "Ground", 10.0f},
        MovedCase{"stackIntoTheRayThenTheStep", MovedCase::StackToTheStep, 6, {0, 0, 0}, {0, 10, 0}, 20.0f, "Cube2", 7.0f},
        MovedCase{"stackOutOfTheRayThenTheStep", MovedCase::StackToTheStep, 0, {12, 0, 0}, {0, 10, 0}, 20.0f, "Ground", 10.0f},
        MovedCase{"staticIntoTheRay", MovedCase::Static, 6, {0, 0.5f, 0}, {0, 10, 0}, 20.0f, "Block", 9.0f},
        MovedCase{"stackPastTheRaysEnd", MovedCase::Stack, 6, {0, 0, 0}, {0, 10, 0}, 6.5f, nullptr, 0.0f},
        // Off the cubes' centres by more than their half width along each axis of the ray's
        // offset, still inside their corners' reach: the top one is met.
        MovedCase{"stackNearItsCorner", MovedCase::Stack, 6, {0, 0, 0}, {0.45f, 10, 0.45f}, 20.0f, "Cube2", 7.0f},
        MovedCase{"stackJustPastItsCorner", MovedCase::Stack, 6, {0, 0, 0}, {0.56f, 10, 0.56f}, 20.0f, "Ground", 10.0f},
        MovedCase{"stackReachedByTheRaysEnd", MovedCase::Stack, 6, {0, 0, 0}, {0, 10, 0}, 7.2f, "Cube2", 7.0f},
        // Beyond everything the step left: an unlimited ray is clipped to the bounds of the world.
        MovedCase{"staticFarBeyondTheWorld", MovedCase::Static, 6, {500, 0.5f, 0}, {500, 10, 0}, INFINITY, "Block", 9.0f},
        MovedCase{"stackThenGone", MovedCase::StackThenGone, 6, {0, 0, 0}, {0, 10, 0}, 20.0f, "Cube2", 7.0f}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::test
