// A character joint holds two simulated bodies together at its anchor, whatever pulls them apart,
// and leaves kinematic (animated) bodies alone.

#include <gtest/gtest.h>

#include "engine/physics/character_joint.h"
#include "physics_scene.h"

namespace sr::test {
namespace {

// Both tests join an arm to a torso with a CharacterJoint on the arm, step the world and compare
// transforms. With two simulated bodies the joint must hold them together; with a kinematic arm it
// must stay inactive and move neither.
class Joints : public PhysicsScene {};

TEST_F(Joints, HoldTwoFallingBodiesTogetherAtTheAnchorWhenFlungApart) {
    {
        GameObject* torso = box("Torso", {0, 5, 0}, {0.5f, 1, 0.5f});
        RigidBody* tb = body(torso, false);
        GameObject* arm = box("Arm", {0.5f, 5.4f, 0}, {0.2f, 0.6f, 0.2f});
        RigidBody* ab = body(arm, false);
        auto* j = arm->addComponent<CharacterJoint>();
        j->connectedBody = tb;
        j->anchor = {0, 0.3f, 0};  // the shoulder, at the top of the arm
        // Taken before any frame runs, while the pose is as built: the anchor is at world (0.5,
        // 5.7, 0), which is (0.5, 0.7, 0) from the torso's centre.
        const glm::vec3 shoulderOnTorso = torso->transform().inverseTransformPoint(arm->transform().transformPoint(j->anchor));
        frames(1);
        tb->addVelocityChange({0, 0, 10});
        // The arm is pushed 10 units per second faster, so unjoined the gap would near 10 units
        // over 50 frames of 0.02 s.
        ab->addVelocityChange({0, 0, 20});
        for (int f = 0; f < 50; ++f) {
            frames(1);
            const glm::vec3 onArm = arm->transform().transformPoint(j->anchor);
            const glm::vec3 onTorso = torso->transform().transformPoint(shoulderOnTorso);
            EXPECT_LT(glm::distance(onArm, onTorso), 0.15f) << "frame " << f;
        }
        EXPECT_TRUE(j->active());
        EXPECT_GT(torso->transform().position().z, 2.0f) << "they fly on together";
    }
}

TEST_F(Joints, LeaveKinematicBodiesToWhatMovesThem) {
    GameObject* torso = box("Torso", {0, 5, 0}, {0.5f, 1, 0.5f});
    // Frozen, the torso doesn't fall, and a change in its x would betray a pull from the joint.
    RigidBody* tb = body(torso, false, RigidbodyConstraints::FreezeAll);
    GameObject* arm = box("Arm", {0.5f, 5.4f, 0}, {0.2f, 0.6f, 0.2f});
    body(arm, true);
    auto* j = arm->addComponent<CharacterJoint>();
    j->connectedBody = tb;
    frames(2);
    EXPECT_FALSE(j->active());
    arm->transform().setPosition({3, 5, 0});
    frames(2);
    EXPECT_NEAR(arm->transform().position().x, 3.0f, 1e-5f);
    EXPECT_NEAR(torso->transform().position().x, 0.0f, 1e-5f);
}

}  // namespace
}  // namespace sr::test
