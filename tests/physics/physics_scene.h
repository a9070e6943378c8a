/*
 * Gives physics tests a fixture that owns a type registry, a World and the PhysicsWorld added to
 * it as a system. A test places objects with box, makes them simulated or kinematic with body, and
 * attaches a Mover to drive one or a ContactRecorder to log what it touches. Time passes only when
 * frames or framesUntil steps the world, after which the test reads the recorder or the
 * transforms.
 */
#pragma once
// A small world with real Bullet behind it, and helpers to build fixture scenes in code.

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"

namespace sr::test {

// Writes every contact it hears as "<event> <other object>" and keeps the collisions.
class ContactRecorder : public Component {
public:
    std::vector<std::string> events;
    std::vector<Collision> collisions;  // enters only
    std::function<void(ContactRecorder&, Collider&)> onEnter;  // extra work in trigger/collision enter

    void onTriggerEnter(Collider& other) override {
        events.push_back("triggerEnter " + other.gameObject().name());
        // Runs after the event is stored, so the entry is kept even if the callback disables or
        // destroys either object.
        if (onEnter) onEnter(*this, other);
    }
    void onTriggerExit(Collider& other) override { events.push_back("triggerExit " + other.gameObject().name()); }
    void onCollisionEnter(const Collision& c) override {
        events.push_back("collisionEnter " + c.gameObject->name());
        collisions.push_back(c);
        if (onEnter) onEnter(*this, *c.collider);
    }
    void onCollisionExit(const Collision& c) override {
        events.push_back("collisionExit " + c.gameObject->name());
    }
    std::vector<std::string> only(const std::string& prefix) const {
        std::vector<std::string> out;
        // Matches from the first character, so "triggerEnter" picks the enters of every object,
        // and "collisionEnter Wall" would also pick one named Wall2.
        for (auto& e : events)
            if (e.rfind(prefix, 0) == 0) out.push_back(e);
        return out;
    }
};

// Moves its object by a world velocity every fixed step, as the player's root is moved.
class Mover : public Component {
public:
    glm::vec3 velocity{0.0f};
    void fixedUpdate() override { transform().translate(velocity * world().clock().fixedDeltaTime); }
};

// The values index the 32 layer names filled in by the fixture, so a new layer needs a value below
// 32.
enum Layer { kDefault = 0, kGround = 8, kPlayer = 9, kCube = 10, kObstacle = 11, kPickup = 12, kTrigger = 15 };

class PhysicsScene : public ::testing::Test {
protected:
    PhysicsScene() : world(registry) {
        registerPhysicsTypes(registry);
        TypeBuilder<ContactRecorder>(registry, "ContactRecorder");
        TypeBuilder<Mover>(registry, "Mover").field("velocity", &Mover::velocity);
        std::array<std::string, 32> names{};
        names[0] = "Default";
        names[kGround] = "Ground";
        names[kPlayer] = "Player";
        names[kCube] = "Cube";
        names[kObstacle] = "Obstacle";
        names[kPickup] = "Pickup";
        names[kTrigger] = "Trigger";
        world.setLayerNames(names);
        world.addSystem(&physics);
    }

    GameObject* object(const std::string& name, glm::vec3 pos, int layer = kDefault, Transform* parent = nullptr) {
        GameObject* o = world.createObject(name, parent);
        o->setLayer(layer);
        // A child's pos is relative to its parent; a root's is in world space.
        if (parent)
            o->transform().setLocalPosition(pos);
        else
            o->transform().setPosition(pos);
        return o;
    }
    GameObject* box(const std::string& name, glm::vec3 pos, glm::vec3 size, int layer = kDefault,
                    Transform* parent = nullptr, bool trigger = false) {
        GameObject* o = object(name, pos, layer, parent);
        auto* c = o->addComponent<BoxCollider>();
        // The size goes to the collider, not to the transform's scale, so child offsets and joint
        // anchors aren't stretched by it.
        c->setSize(size);
        c->setTrigger(trigger);
        return o;
    }
    RigidBody* body(GameObject* o, bool kinematic, uint32_t constraints = 0) {
        auto* rb = o->addComponent<RigidBody>();
        rb->setKinematic(kinematic);
        rb->setConstraints(constraints);
        return rb;
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) world.frame(0.02f);
    }
    // Runs frames until `done` or `max` frames; returns the frames run.
    int framesUntil(const std::function<bool()>& done, int max) {
        // The condition is asked before each frame, so one that already holds runs none and
        // returns 0.
        for (int i = 0; i < max; ++i) {
            if (done()) return i;
            world.frame(0.02f);
        }
        // Also returned when the last frame made the condition true, since it isn't asked again;
        // callers must check it themselves.
        return max;
    }

    // Must stay above world, whose constructor receives it: members are built in declaration
    // order.
    TypeRegistry registry;
    World world;
    PhysicsWorld physics;
};

}  // namespace sr::test
