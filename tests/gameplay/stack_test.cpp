// The cube stack and the end of the run, driven directly on a live player.

#include <gtest/gtest.h>

#include "engine/anim/animator.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigid_body.h"
#include "game/gameplay/player_anim.h"
#include "harness.h"

namespace sr::test {
namespace {

// Drives a live player through the calls that change the stack, end the run or alter its motion,
// then checks the state left on the player and its objects. Every test builds its own Scenario on
// flat.json and steps one frame before it takes the player. The tests call methods such as AddOne,
// Death and Turn directly, and let frames or seconds pass where the effect needs simulated time.
// Cube heights are read in the local space of Graphics, while the ragdoll tests set the bodies in
// Ragdoll against the character in PlayerObject.
TEST(Stack, AfterAJoinCubesStandBottomUpWithTheCharacterOnTopAndAtRest) {
    Scenario s("flat.json");
    s.frames(1);
    PlayerController* p = s.player();
    // The run begins with one cube, so three joins make four.
    for (int i = 0; i < 3; ++i) p->AddOne();
    ASSERT_EQ(p->CurrentStackNum, 4);
    ASSERT_EQ(p->BoxList.size(), 4u);
    for (size_t i = 0; i < p->BoxList.size(); ++i) {
        GameObject* box = p->BoxList[i].get();
        EXPECT_EQ(box->transform().parent(), &p->Graphics->transform());
        // Cube i stands i box sizes up: 0, 1, 2 and 3 times BoxSize. Index 0 is therefore the
        // bottom cube, and the character at 4 times BoxSize stands on the last one.
        EXPECT_NEAR(box->transform().localPosition().y, float(i) * p->BoxSize, 1e-5f);
        EXPECT_EQ(box->tag(), "Respawn");
        // No frame has run since the joins, so the speed must be exactly zero as soon as a cube is
        // added.
        EXPECT_EQ(glm::length(box->getComponent<RigidBody>()->velocity()), 0.0f);
    }
    EXPECT_NEAR(p->PlayerObject->transform().localPosition().y, 4 * p->BoxSize, 1e-5f);

    // A cube already in the stack is not added again.
    p->AddBox(p->BoxList[1].get(), true);
    EXPECT_EQ(p->CurrentStackNum, 4);

    // The stack keeps standing after some physics.
    s.seconds(1);
    // The tolerance grows from 1e-5 to 0.05 here because a second of physics may let the cubes
    // settle slightly.
    for (size_t i = 0; i < p->BoxList.size(); ++i)
        EXPECT_NEAR(p->BoxList[i]->transform().localPosition().y, float(i) * p->BoxSize, 0.05f) << i;
}

TEST(Stack, DroppingACubeThatIsNotInTheStackDoesNothing) {
    Scenario s("flat.json");
    s.frames(1);
    PlayerController* p = s.player();
    p->AddOne();
    GameObject* loose = s.world().createObject("loose");
    Collider* wall = s.world().find("Ground0/Slab")->getComponent<Collider>();
    ASSERT_NE(wall, nullptr);
    p->DropBox(loose, *wall);
    EXPECT_EQ(p->CurrentStackNum, 2);
    EXPECT_FALSE(p->IsDead);
}

TEST(EndOfRun, DeathThrowsTheCharacterAsARagdollAndCreationIsTheReverse) {
    Scenario s("flat.json");
    s.frames(1);
    PlayerController* p = s.player();
    // With an empty list the loop in check would pass without testing a single limb.
    ASSERT_FALSE(p->Ragdoll.empty());
    GameObject* character = p->PlayerObject.get();
    // The two states are exact opposites. As a ragdoll the limbs are moved by physics with their
    // colliders on, and Animator and PlayerAnim are off so that they do not pose the same limbs. A
    // failed ASSERT here leaves only the lambda, not the test.
    auto check = [&](bool ragdoll) {
        for (auto& h : p->Ragdoll) {
            ASSERT_TRUE(h);
            EXPECT_EQ(h->isKinematic(), !ragdoll) << h->gameObject().name();
            EXPECT_EQ(h->gameObject().getComponent<Collider>()->enabled(), ragdoll) << h->gameObject().name();
        }
        EXPECT_EQ(character->getComponent<Animator>()->enabled(), !ragdoll);
        EXPECT_EQ(character->getComponent<PlayerAnim>()->enabled(), !ragdoll);
    };
    check(false);
    p->Death();
    check(true);
    EXPECT_TRUE(p->IsDead);
    EXPECT_EQ(character->transform().parent(), nullptr) << "the character leaves the stack";
    s.seconds(1);
    EXPECT_GT(character->transform().position().z, 1.0f) << "thrown forward";
}

TEST(EndOfRun, TheFallingCharacterKeepsItsLimbs) {
    Scenario s("flat.json");
    s.frames(1);
    PlayerController* p = s.player();
    p->StartMoving();
    s.seconds(0.5);
    GameObject* character = p->PlayerObject.get();
    // Where each limb's joint sits on the character.
    std::vector<glm::vec3> onCharacter;
    std::vector<CharacterJoint*> joints;
    for (auto& h : p->Ragdoll) {
        auto* j = h->gameObject().getComponent<CharacterJoint>();
        ASSERT_NE(j, nullptr) << h->gameObject().name();
        joints.push_back(j);
        // The anchor goes from the limb's space to the world and then into the character's space,
        // so the stored point follows the character however it tumbles.
        onCharacter.push_back(character->transform().inverseTransformPoint(j->transform().transformPoint(j->anchor)));
    }
    p->Death();
    // Checking on each frame also catches a limb that stretches away and snaps back before the
    // fall ends.
    for (int f = 0; f < 120; ++f) {
        s.frames(1);
        for (size_t i = 0; i < joints.size(); ++i) {
            const glm::vec3 onLimb = joints[i]->transform().transformPoint(joints[i]->anchor);
            EXPECT_LT(glm::distance(onLimb, character->transform().transformPoint(onCharacter[i])), 0.15f)
                << joints[i]->gameObject().name() << " at frame " << f;
        }
    }
    for (auto* j : joints) EXPECT_TRUE(j->active());
    EXPECT_GT(character->transform().position().z, p->transform().position().z + 1.0f) << "thrown off the stack";
}

TEST(EndOfRun, WinsDanceInBothDanceStatesAndNoOther) {
    std::set<std::string> seen;
    for (int i = 0; i < 12; ++i) {
        Scenario s("flat.json", nlohmann::json::array(), "dance" + std::to_string(i));
        // A fixed seed for each run, 0 to 11, makes the choice of dance repeatable.
        s.world().random().seed(i);
        s.frames(1);
        s.player()->Win();
        s.frames(1);
        seen.insert(s.player()->PlayerObject->getComponent<Animator>()->currentState());
    }
    // Comparing whole sets demands that both dances turn up and that no other state does.
    EXPECT_EQ(seen, (std::set<std::string>{"Dance_1", "Dance_2"}));
}

TEST(Motion, ATurnEndsExactlyAQuarterTurnFromWhereItBegan) {
    // The steps divide the turn differently, so a turn that overshoots or stops short by part of a
    // step shows up.
    for (float dt : {0.02f, 0.013f, 0.05f}) {
        Scenario s("flat.json", nlohmann::json::array(), "turn" + std::to_string(int(dt * 1000)));
        s.world().clock().fixedDeltaTime = dt;
        s.frames(1);
        PlayerController* p = s.player();
        p->StartMoving();
        glm::quat before = p->transform().rotation();
        p->Turn(true);
        s.seconds(1.5);
        glm::quat want = before * glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
        // A quaternion and its negative are the same rotation, hence the absolute value. The dot
        // product is the cosine of half the angle between them, so 1e-6 allows an error of about
        // 0.16 degrees.
        EXPECT_NEAR(std::abs(glm::dot(p->transform().rotation(), want)), 1.0f, 1e-6f) << dt;
        glm::vec3 f = p->transform().forward();
        EXPECT_NEAR(f.x, 1.0f, 1e-5f) << "a right turn heads along +x";
    }
}

TEST(Motion, ABoostDecaysBackToExactlyOne) {
    Scenario s("flat.json");
    s.frames(1);
    PlayerController* p = s.player();
    p->StartMoving();
    p->Boost();
    EXPECT_FLOAT_EQ(p->SpeedMultiplier, 1.7f);
    s.seconds(2);
    p->Boost();
    EXPECT_FLOAT_EQ(p->SpeedMultiplier, 1.7f) << "a second pad sets it back, it does not add";
    s.seconds(5);
    EXPECT_FLOAT_EQ(p->SpeedMultiplier, 1.0f);
}

}  // namespace
}  // namespace sr::test
