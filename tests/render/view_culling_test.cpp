// The view culling: work nobody would see waits, and starts again as soon as it comes into view,
// however far it was and however the camera got there.

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
#include "engine/render/view_culling.h"
#include "tests/render/render_fixture.h"

namespace sr::test {
namespace {

struct CullScene : RenderWorld {
    GameObject* cam = nullptr;
    CullScene() {
        world->input().setScreenSize(540, 960);
        cam = world->createObject("Cam");
        cam->setTag("MainCamera");
        cam->addComponent<Camera>()->far = 100.0f;  // looks along +z
    }
    ParticleEmitter* emitter(const char* name, glm::vec3 at) {
        GameObject* o = world->createObject(name);
        o->transform().setPosition(at);
        auto* e = o->addComponent<ParticleEmitter>();
        e->startSpeed = 0.0f;
        e->startLifetime = 1.0f;
        e->rateOverTime = 20.0f;
        return e;
    }
    // Enough frames for every clip player and emitter to have had its turn.
    void frames(int n = 4) {
        for (int i = 0; i < n; ++i) world->frame(1.0f / 60.0f);
    }
};

// In front: runs. Behind, or far past the far plane: waits. The camera jumping to the far one
// looks at everything again at once, not after the far one's long wait.
TEST(ViewCulling, LoopingEffectsOutOfViewWaitAndAJumpOfTheCameraLooksAtOnce) {
    CullScene s;
    ParticleEmitter* ahead = s.emitter("Ahead", {0, 0, 20});
    ParticleEmitter* behind = s.emitter("Behind", {0, 0, -20});
    ParticleEmitter* far = s.emitter("Far", {0, 0, 400});
    s.frames();
    EXPECT_FALSE(ahead->culled);
    EXPECT_TRUE(behind->culled);
    EXPECT_TRUE(far->culled);
    s.frames(30);
    EXPECT_GT(ahead->particleCount(), 0u);
    EXPECT_EQ(far->particleCount(), 0u) << "a culled effect waits";

    s.cam->transform().setPosition({0, 0, 380});
    s.frames(1);
    EXPECT_FALSE(far->culled);
    EXPECT_TRUE(ahead->culled);
    EXPECT_TRUE(behind->culled);
    s.frames(30);
    EXPECT_GT(far->particleCount(), 0u) << "back in view, it steps again";
}

// A clip player culled by its renderers (one on a child) follows its object: moved into view it
// plays again within the culling's turn, switched-off renderers count as nothing to see.
TEST(ViewCulling, AClipPlayerFollowsItsRenderersIntoAndOutOfView) {
    CullScene s;
    GameObject* o = s.world->createObject("Spinner");
    o->transform().setPosition({0, 0, -30});
    auto* a = o->addComponent<Animation>();
    a->cullingType = AnimationCulling::BasedOnRenderers;
    GameObject* look = s.world->createObject("Look", &o->transform());
    look->addComponent<MeshRenderer>();
    s.frames();
    EXPECT_TRUE(a->culled());
    o->transform().setPosition({0, 0, 30});
    s.frames();
    EXPECT_FALSE(a->culled());
    look->setActive(false);
    s.frames(40);  // bounds taken again now and then, even with the object standing still
    EXPECT_TRUE(a->culled());
}

// Moved into view between two frames (as update or a routine would), a culled emitter or clip
// player is seen in the very next frame, wherever it waited and however long its wait was.
TEST(ViewCulling, SomethingMovedIntoViewIsSeenInTheNextFrame) {
    CullScene s;
    ParticleEmitter* far = s.emitter("Far", {0, 0, 5000});
    ParticleEmitter* behind = s.emitter("Behind", {0, 0, -20});
    GameObject* o = s.world->createObject("Spinner");
    o->transform().setPosition({0, 0, 3000});
    auto* a = o->addComponent<Animation>();
    a->cullingType = AnimationCulling::BasedOnRenderers;
    s.world->createObject("Look", &o->transform())->addComponent<MeshRenderer>();
    s.frames();
    ASSERT_TRUE(far->culled && behind->culled && a->culled());

    far->transform().setPosition({0, 0, 30});
    behind->transform().setPosition({0, 0, 40});
    o->transform().setPosition({0, 0, 50});
    s.frames(1);
    EXPECT_FALSE(far->culled);
    EXPECT_FALSE(behind->culled);
    EXPECT_FALSE(a->culled());

    // A parent's move counts as the child's.
    GameObject* holder = s.world->createObject("Holder");
    holder->transform().setPosition({0, 0, -50});
    ParticleEmitter* held = s.emitter("Held", {0, 0, -50});
    held->transform().setParent(&holder->transform());
    s.frames();
    ASSERT_TRUE(held->culled);
    holder->transform().setPosition({0, 0, 20});
    s.frames(1);
    EXPECT_FALSE(held->culled);
}

// A camera closing in on a far thing without ever jumping (under the jump distance a frame) sees
// it as soon as it is in range: a far thing's wait is no longer than the camera needs to get there.
TEST(ViewCulling, ACameraClosingInSteadilySeesAFarThingAsItComesIntoRange) {
    CullScene s;
    ParticleEmitter* far = s.emitter("Far", {0, 0, 1000});
    s.frames();
    ASSERT_TRUE(far->culled);
    // 4.5 units a frame: 900 units in 200 frames, the emitter then 100 ahead at the far plane.
    for (int i = 1; i <= 220; ++i) {
        s.cam->transform().setPosition({0, 0, 4.5f * float(i)});
        s.frames(1);
        const float ahead = 1000.0f - 4.5f * float(i - 1);  // the culling works from the last pose
        if (ahead < 90.0f) {
            ASSERT_FALSE(far->culled) << "frame " << i << ", " << ahead << " units ahead";
        }
    }
    EXPECT_GT(far->particleCount(), 0u);
}

// Switching off, destroying and switching on again keep the culling's own records right: a
// component switched off is forgotten (a record freed and reused), one switched back on is looked
// at afresh, two on one object both follow its moves after one of them goes.
TEST(ViewCulling, RecordsFollowSwitchingOffDestroyingAndSwitchingOnAgain) {
    CullScene s;
    ViewCulling& view = s.systems.view;
    ParticleEmitter* a = s.emitter("A", {0, 0, -30});
    auto* second = a->gameObject().addComponent<ParticleEmitter>();
    ParticleEmitter* b = s.emitter("B", {0, 0, 20});
    s.frames();
    const size_t before = view.watched();
    EXPECT_EQ(before, 3u);
    EXPECT_TRUE(a->culled && second->culled);
    EXPECT_FALSE(b->culled);

    s.world->destroy(second);  // one of the two on A goes, the other stays
    ParticleEmitter* d = s.emitter("D", {0, 0, 10});
    s.frames(1);
    s.world->destroy(&d->gameObject());
    b->gameObject().setActive(false);
    s.frames(1);
    EXPECT_EQ(view.watched(), before - 2);
    a->transform().setPosition({0, 0, 30});
    s.frames(1);
    EXPECT_FALSE(a->culled) << "the one left on the object still follows its moves";

    b->transform().setPosition({0, 0, -40});  // moved while off: nobody watched it
    b->gameObject().setActive(true);
    s.frames(1);
    EXPECT_TRUE(b->culled) << "switched on again, looked at afresh where it is now";
    EXPECT_EQ(view.watched(), before - 1);
    ParticleEmitter* c = s.emitter("C", {0, 0, 25});
    s.frames(1);
    EXPECT_FALSE(c->culled);
    EXPECT_EQ(view.watched(), before);

    // Without a view nothing is culled; with it back, things are culled again at once.
    s.cam->setActive(false);
    s.frames(1);
    EXPECT_FALSE(b->culled);
    EXPECT_FALSE(a->culled);
    s.cam->setActive(true);
    s.frames(1);
    EXPECT_TRUE(b->culled);
    EXPECT_FALSE(a->culled);

    // Let go of the world: nothing stays culled; the next pass takes the records up again.
    view.detach();
    EXPECT_EQ(view.watched(), 0u);
    EXPECT_FALSE(b->culled);
    s.frames(1);
    EXPECT_TRUE(b->culled);
    EXPECT_EQ(view.watched(), before);
}

}  // namespace
}  // namespace sr::test
