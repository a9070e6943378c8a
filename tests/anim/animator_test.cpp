// The state machine: jumps, bool-driven transitions and exit times.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "tests/anim/anim_fixture.h"

namespace sr::test {
namespace {

// Run (loop) <-> Fall on IsOnGround; Land plays once and hands back to Run at its end; the dances
// are only reached by play(). Each state's clip moves y from a value of its own, so the pose says
// which state plays and how far in.
std::shared_ptr<AnimatorController> characterController() {
    auto c = std::make_shared<AnimatorController>();
    c->parameters["IsOnGround"] = true;
    c->states = {{"Run", riseClip("run", 0, 1, 1.0f), true, 1.0f},
                 {"Fall", riseClip("fall", 20, 21, 1.0f), true, 1.0f},
                 {"Land", riseClip("land", 30, 31, 0.5f), false, 1.0f},
                 {"Dance_1", riseClip("dance1", 10, 11, 1.0f), false, 1.0f},
                 {"Dance_2", riseClip("dance2", 40, 42, 1.0f), false, 2.0f}};
    c->transitions = {{0, 1, {{"IsOnGround", false}}, -1.0f},
                      {1, 2, {{"IsOnGround", true}}, -1.0f},
                      {2, 0, {}, 1.0f}};
    return c;
}

struct Fixture {
    AnimWorld w;
    GameObject* o = nullptr;
    Animator* anim = nullptr;
    Fixture() {
        o = w.world->createObject("PlayerObject");
        anim = o->addComponent<Animator>();
        anim->controller = characterController();
        anim->awake();  // the controller was set after creation: take its parameters
    }
    void frames(int n, float dt = 0.1f) {
        for (int i = 0; i < n; ++i) w.world->frame(dt);
    }
    float y() const { return o->transform().localPosition().y; }
};

TEST(Animator, PlayJumpsToAStateFromItsBeginning) {
    Fixture f;
    f.frames(6);  // Run at 0.5 s
    EXPECT_EQ(f.anim->currentState(), "Run");
    EXPECT_NEAR(f.y(), 0.5f, 1e-4f);

    ASSERT_TRUE(f.anim->play("Dance_2"));
    f.frames(1);
    EXPECT_EQ(f.anim->currentState(), "Dance_2");
    EXPECT_NEAR(f.y(), 40.0f, 1e-4f) << "the first frame shows the state's first pose";
    f.frames(2);  // speed 2: 0.4 s into the clip
    EXPECT_NEAR(f.y(), 40.8f, 1e-4f);

    // Playing the state it is already in starts it over.
    f.anim->play("Dance_2");
    f.frames(1);
    EXPECT_NEAR(f.y(), 40.0f, 1e-4f);
    EXPECT_NEAR(f.anim->normalizedTime(), 0.0f, 1e-6f);

    // The dance has no way out: it holds its last pose.
    f.frames(20);
    EXPECT_EQ(f.anim->currentState(), "Dance_2");
    EXPECT_NEAR(f.y(), 42.0f, 1e-4f);

    LogCapture log;
    EXPECT_FALSE(f.anim->play("Dance_3"));
    EXPECT_TRUE(log.contains("no state named 'Dance_3'"));
    EXPECT_EQ(f.anim->currentState(), "Dance_2");
}

TEST(Animator, BoolParametersAndExitTimesDriveTheTransitions) {
    Fixture f;
    f.frames(3);
    f.anim->setBool("IsOnGround", false);
    f.frames(1);
    EXPECT_EQ(f.anim->currentState(), "Fall");
    f.frames(1);
    EXPECT_NEAR(f.y(), 20.0f, 1e-4f);
    f.anim->setBool("IsOnGround", true);
    f.frames(1);
    EXPECT_EQ(f.anim->currentState(), "Land");
    // Land lasts 0.5 s and leaves at its end (exit time 1), not before.
    f.frames(5);
    EXPECT_EQ(f.anim->currentState(), "Land");
    f.frames(1);
    EXPECT_EQ(f.anim->currentState(), "Run");
    EXPECT_TRUE(f.anim->getBool("IsOnGround"));
}

TEST(Animator, ADisabledStateMachineHoldsStill) {
    Fixture f;
    f.frames(3);
    const float y = f.y();
    f.anim->setEnabled(false);
    f.frames(5);
    EXPECT_EQ(f.y(), y);
}

}  // namespace
}  // namespace sr::test
