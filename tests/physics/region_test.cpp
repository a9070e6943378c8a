// The active region: far from the focus colliders and bodies are out of Bullet's world; what
// happens near the focus is what happens with no region, and nothing fires because something
// went out or came back.

#include <sstream>

#include "tests/physics/physics_scene.h"

namespace sr::test {
namespace {

LayerMask all() {
    LayerMask m;
    m.bits = ~0u;
    return m;
}

// Slides its object along x and back, as a moving wall does.
class Slider : public Component {
public:
    float t = 0.0f;
    void fixedUpdate() override {
        t += world().clock().fixedDeltaTime;
        glm::vec3 p = transform().position();
        p.x = 2.0f * std::sin(2.0f * t);
        transform().setPosition(p);
    }
};

class RegionScene : public PhysicsScene {
protected:
public:
    RegionScene() { TypeBuilder<Slider>(registry, "Slider"); }
    // The same run of a holder carrying a cube down a long track, past a wall it hits, a
    // sliding wall, a loose cube resting on the ground and a trigger: events and poses as text.
    std::string run(bool region) {
        box("Ground", glm::vec3(0, -0.5f, 60), glm::vec3(8, 1, 140), kGround);
        for (int i = 0; i < 12; ++i) box("Tile" + std::to_string(i), glm::vec3(6, -0.5f, 10.0f * float(i)), glm::vec3(3, 1, 3), kGround);
        GameObject* holder = object("Holder", glm::vec3(0, 0.5f, 0), kPlayer);
        holder->addComponent<Mover>()->velocity = glm::vec3(0, 0, 8);
        GameObject* cube = box("Cube", glm::vec3(0), glm::vec3(1), kCube, &holder->transform());
        body(cube, false, RigidbodyConstraints::FreezeRotation | RigidbodyConstraints::FreezePositionX |
                              RigidbodyConstraints::FreezePositionZ);
        auto* cubeEvents = cube->addComponent<ContactRecorder>();
        // A wall low enough to slide over the top of: a collision the cube keeps, then ends.
        box("Wall", glm::vec3(0, 0.25f, 70), glm::vec3(4, 0.5f, 1), kObstacle);
        GameObject* slider = box("Slider", glm::vec3(0, 0.5f, 90), glm::vec3(1, 1, 1), kObstacle);
        body(slider, true);
        slider->addComponent<Slider>();
        GameObject* loose = box("Loose", glm::vec3(6, 0.5f, 50), glm::vec3(1), kCube);
        body(loose, false);
        auto* looseEvents = loose->addComponent<ContactRecorder>();
        GameObject* zone = box("Zone", glm::vec3(0, 1, 100), glm::vec3(4, 2, 4), kTrigger, nullptr, true);
        auto* zoneEvents = zone->addComponent<ContactRecorder>();
        if (region) physics.setActiveRegion(holder, glm::vec3(12.0f));
        std::ostringstream out;
        for (int f = 0; f < 800; ++f) {
            world.frame(0.02f);
            if (f % 100 == 99) {
                const glm::vec3 c = cube->transform().position(), l = loose->transform().position(),
                                s = slider->transform().position();
                out << f << ": cube " << c.y << " loose " << l.y << " slider " << s.x << "\n";
            }
        }
        for (auto* r : {cubeEvents, looseEvents, zoneEvents})
            for (const std::string& e : r->events) out << r->gameObject().name() << " " << e << "\n";
        return out.str();
    }
};

// The run near the focus is the run with no region: the same contacts in the same order, the
// same poses; far things were out of Bullet's world on the way.
TEST_F(RegionScene, ARunThroughTheRegionIsTheRunWithoutIt) {
    const std::string plain = run(false);
    struct Other : RegionScene {
        void TestBody() override {}
    } other;
    const std::string regioned = other.run(true);
    EXPECT_EQ(regioned, plain);
    EXPECT_NE(plain.find("Cube collisionEnter Wall"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Cube collisionExit Wall"), std::string::npos) << plain;
    EXPECT_NE(plain.find("Zone triggerEnter Cube"), std::string::npos) << plain;
}

// Out of the region things wait out of Bullet's world, and a ray misses them; back in, they are
// where their transforms are. No focus: no region.
TEST_F(PhysicsScene, FarCollidersLeaveBulletsWorldAndComeBackWhereTheirTransformsAre) {
    GameObject* focus = object("Focus", glm::vec3(0));
    GameObject* floor = box("FarFloor", glm::vec3(0, -0.5f, 100), glm::vec3(4, 1, 4), kGround);
    GameObject* wall = box("FarWall", glm::vec3(0, 1, 100), glm::vec3(1, 2, 1), kObstacle);
    body(wall, true);
    GameObject* nearFloor = box("NearFloor", glm::vec3(0, -0.5f, 0), glm::vec3(4, 1, 4), kGround);
    physics.setActiveRegion(focus, glm::vec3(10.0f));
    frames(2);
    RaycastHit hit;
    EXPECT_FALSE(physics.simulates(*floor->getComponent<Collider>()));
    EXPECT_FALSE(physics.simulates(*wall->getComponent<Collider>()));
    EXPECT_TRUE(physics.simulates(*nearFloor->getComponent<Collider>()));
    EXPECT_EQ(physics.stats().heldOutBodies, 1);
    EXPECT_EQ(physics.stats().heldOutColliders, 1);
    EXPECT_FALSE(physics.raycast(glm::vec3(0, 5, 100), glm::vec3(0, -1, 0), 10.0f, all(), hit));
    ASSERT_TRUE(physics.raycast(glm::vec3(0, 5, 0), glm::vec3(0, -1, 0), 10.0f, all(), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "NearFloor");

    // The wall moves while out (its behaviour still runs); the focus comes to it.
    wall->transform().setPosition(glm::vec3(1.5f, 1, 100));
    frames(1);
    focus->transform().setPosition(glm::vec3(0, 0, 95));
    ASSERT_TRUE(physics.raycast(glm::vec3(1.5f, 5, 100), glm::vec3(0, -1, 0), 10.0f, all(), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "FarWall");
    EXPECT_NEAR(hit.point.y, 2.0f, 1e-3f);
    ASSERT_TRUE(physics.raycast(glm::vec3(-1.5f, 5, 100), glm::vec3(0, -1, 0), 10.0f, all(), hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "FarFloor");
    EXPECT_FALSE(physics.simulates(*nearFloor->getComponent<Collider>()));

    // A body under a far parent that moves while held out, its parent going first: taking it
    // apart reads nothing of the parent's.
    GameObject* cart = object("Cart", glm::vec3(0, 1, -200));
    GameObject* load = box("Load", glm::vec3(0, 1, 0), glm::vec3(1), kCube, &cart->transform());
    body(load, true);
    frames(2);
    cart->transform().setPosition(glm::vec3(0, 1, -210));
    frames(1);
    EXPECT_FALSE(physics.simulates(*load->getComponent<Collider>()));
    world.destroy(cart);
    frames(1);

    // No focus, or the focus gone: everything is simulated.
    physics.setActiveRegion(nullptr, glm::vec3(10.0f));
    frames(1);
    EXPECT_TRUE(physics.simulates(*nearFloor->getComponent<Collider>()));
    physics.setActiveRegion(focus, glm::vec3(10.0f));
    frames(1);
    EXPECT_FALSE(physics.simulates(*nearFloor->getComponent<Collider>()));
    world.destroy(focus);
    frames(2);
    EXPECT_TRUE(physics.simulates(*nearFloor->getComponent<Collider>()));
    EXPECT_EQ(physics.stats().heldOutBodies + physics.stats().heldOutColliders, 0);
}

// Contacts that were going on when their colliders went out carry on: no exit when they go, no
// second enter when they come back; a real parting afterwards still ends them.
TEST_F(PhysicsScene, ContactsCarryOnThroughLeavingAndComingBack) {
    GameObject* focus = object("Focus", glm::vec3(0, 0, 50));
    box("Floor", glm::vec3(0, -0.5f, 50), glm::vec3(6, 1, 6), kGround);
    GameObject* resting = box("Resting", glm::vec3(-1.5f, 0.5f, 50), glm::vec3(1), kCube);
    body(resting, false);
    auto* restingEvents = resting->addComponent<ContactRecorder>();
    GameObject* zone = box("Zone", glm::vec3(1.5f, 1, 50), glm::vec3(2, 2, 2), kTrigger, nullptr, true);
    auto* zoneEvents = zone->addComponent<ContactRecorder>();
    GameObject* visitor = box("Visitor", glm::vec3(1.5f, 1, 50), glm::vec3(0.5f), kCube);
    body(visitor, false)->setUseGravity(false);  // floats in the zone, asleep
    physics.setActiveRegion(focus, glm::vec3(8.0f));
    frames(150);  // the cube settles and sleeps
    ASSERT_EQ(restingEvents->events, std::vector<std::string>{"collisionEnter Floor"});
    ASSERT_EQ(zoneEvents->events, std::vector<std::string>{"triggerEnter Visitor"});
    ASSERT_TRUE(resting->getComponent<RigidBody>()->isSleeping());
    ASSERT_TRUE(visitor->getComponent<RigidBody>()->isSleeping());

    for (float z : {0.0f, 50.0f, -100.0f, 50.0f}) {
        focus->transform().setPosition(glm::vec3(0, 0, z));
        frames(60);
        const bool near = z == 50.0f;
        EXPECT_EQ(physics.simulates(*zone->getComponent<Collider>()), near) << z;
        EXPECT_EQ(physics.simulates(*resting->getComponent<Collider>()), near) << z;
    }
    EXPECT_EQ(restingEvents->events, std::vector<std::string>{"collisionEnter Floor"});
    EXPECT_EQ(zoneEvents->events, std::vector<std::string>{"triggerEnter Visitor"});
    EXPECT_NEAR(resting->transform().position().y, 0.5f, 0.02f);

    visitor->transform().setPosition(glm::vec3(1.5f, 6, 50));
    frames(2);
    EXPECT_EQ(zoneEvents->events, (std::vector<std::string>{"triggerEnter Visitor", "triggerExit Visitor"}));
}

// A body moving when it goes out waits where it was, with its velocity, and carries on when back.
TEST_F(PhysicsScene, AMovingBodyOutOfTheRegionWaitsWithItsVelocity) {
    physics.setGravity(glm::vec3(0.0f));
    GameObject* focus = object("Focus", glm::vec3(0));
    GameObject* drifter = box("Drifter", glm::vec3(0, 5, 0), glm::vec3(1), kCube);
    RigidBody* rb = body(drifter, false);
    rb->setDrag(0.0f);
    physics.setActiveRegion(focus, glm::vec3(10.0f));
    frames(1);
    rb->setVelocity(glm::vec3(0, 0, 10));
    framesUntil([&] { return !physics.simulates(*drifter->getComponent<Collider>()); }, 200);
    ASSERT_FALSE(physics.simulates(*drifter->getComponent<Collider>()));
    const float stoppedAt = drifter->transform().position().z;
    frames(20);
    EXPECT_EQ(drifter->transform().position().z, stoppedAt);
    EXPECT_NEAR(rb->velocity().z, 10.0f, 1e-4f);
    focus->transform().setPosition(glm::vec3(0, 0, stoppedAt));
    frames(10);
    EXPECT_TRUE(physics.simulates(*drifter->getComponent<Collider>()));
    EXPECT_NEAR(drifter->transform().position().z, stoppedAt + 10.0f * 0.02f * 10.0f, 0.05f);
}

// The game's world goes before its physics: a held-out body whose parent moved while out, and
// whose parent is destroyed first, leaves without reading it (the sanitizer build sees a read).
TEST(RegionTeardown, AWorldGoingWithAHeldOutBodyUnderAMovedParentReadsNothingGone) {
    PhysicsWorld physics;
    TypeRegistry registry;
    registerPhysicsTypes(registry);
    auto world = std::make_unique<World>(registry);
    world->addSystem(&physics);
    GameObject* focus = world->createObject("Focus");
    GameObject* holder = world->createObject("Holder");
    holder->transform().setPosition(glm::vec3(0, 0, 100));
    // Both orders of going: the body before its collider, and a collider before its body.
    GameObject* limb = world->createObject("Limb", &holder->transform());
    limb->addComponent<RigidBody>()->setKinematic(true);
    limb->addComponent<BoxCollider>();
    GameObject* arm = world->createObject("Arm", &holder->transform());
    arm->addComponent<BoxCollider>();
    arm->addComponent<RigidBody>()->setKinematic(true);
    physics.setActiveRegion(focus, glm::vec3(10.0f));
    for (int i = 0; i < 2; ++i) world->frame(0.02f);
    ASSERT_EQ(physics.stats().heldOutBodies, 2);
    holder->transform().setPosition(glm::vec3(0, 0, 101));
    world->frame(0.02f);
    world.reset();
    EXPECT_EQ(physics.stats().bodies, 0);
    EXPECT_EQ(physics.stats().heldOutBodies, 0);
}

}  // namespace
}  // namespace sr::test
