// The view culling: work nobody would see waits, and starts again as soon as it comes into view,
// however far it was and however the camera got there.

#include <gtest/gtest.h>

#include "engine/anim/animation.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"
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

}  // namespace
}  // namespace sr::test
