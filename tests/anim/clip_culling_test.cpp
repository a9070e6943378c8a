// Clip players culled by their renderers: out of view they are left out of the frame's walk and
// pose nothing, but their time runs on, their events fire on their frames, and seen again they
// stand where a player that always ran would. Nothing physical is ever left at a stale pose.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/physics/collider.h"
#include "engine/physics/physics_types.h"
#include "engine/physics/physics_world.h"
#include "engine/physics/rigid_body.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_renderer.h"
#include "tests/anim/anim_fixture.h"

namespace sr::test {
namespace {

// A world with a camera at the origin looking along +z, physics, and the presentation systems.
struct CullWorld {
    TypeRegistry registry;
    PhysicsWorld physics;
    PresentationSystems systems;
    std::unique_ptr<World> world;

    CullWorld() {
        registerUiTypes(registry);
        registerAnimTypes(registry);
        registerAudioTypes(registry);
        registerRenderTypes(registry);
        registerPhysicsTypes(registry);
        TypeBuilder<EventRecorder>(registry, "EventRecorder").op("Mark", &EventRecorder::Mark);
        world = std::make_unique<World>(registry);
        world->addSystem(&physics);
        systems.addTo(*world);
        world->input().setScreenSize(540, 960);
        GameObject* cam = world->createObject("Cam");
        cam->setTag("MainCamera");
        cam->addComponent<Camera>()->far = 100.0f;
    }
    ~CullWorld() { world.reset(); }

    // A root at `at` whose child "Model" has a renderer, played by a clip player on the root.
    Animation* player(const char* name, glm::vec3 at, ClipPtr clip, AnimationCulling culling) {
        GameObject* o = world->createObject(name);
        o->transform().setPosition(at);
        GameObject* model = world->createObject("Model", &o->transform());
        model->addComponent<MeshRenderer>();
        auto* a = o->addComponent<Animation>();
        a->cullingType = culling;
        a->clips = {clip};
        a->play(clip->name);
        return a;
    }
};

Transform& modelOf(Animation* a) { return *a->transform().find("Model"); }

// A gem's spin and bob on the child "Model": a loop of 2 s.
ClipPtr spinClip(WrapMode wrap = WrapMode::Loop) {
    auto c = std::make_shared<AnimationClip>();
    c->name = c->assetName = "Spin";
    c->length = 2.0f;
    c->wrapMode = wrap;
    c->tracks.push_back({"Model", ClipProperty::RotationY, AnimationCurve::linear(0, 0, 2, 360), "", 0});
    c->tracks.push_back({"Model", ClipProperty::PositionY, AnimationCurve::linear(0, -0.1f, 2, 0.1f), "", 0});
    return c;
}

// Frame times that do not add up evenly, as a real run's do.
float frameTime(int i) {
    static const float kTimes[] = {1.0f / 60.0f, 1.0f / 30.0f, 0.0131f, 1.0f / 60.0f, 0.021f};
    return kTimes[i % 5];
}

TEST(ClipCulling, APlayerSeenAgainIsPosedAsIfItHadAlwaysRun) {
    CullWorld w;
    Animation* always = w.player("Always", {0, 0, -30}, spinClip(), AnimationCulling::AlwaysAnimate);
    Animation* culled = w.player("Culled", {3, 0, -30}, spinClip(), AnimationCulling::BasedOnRenderers);
    int frame = 0;
    for (; frame < 90; ++frame) {
        w.world->frame(frameTime(frame));
        EXPECT_FLOAT_EQ(culled->time(), always->time()) << "its time runs on, frame " << frame;
    }
    EXPECT_TRUE(culled->culled());
    EXPECT_TRUE(culled->asleep());
    EXPECT_TRUE(culled->isPlaying());
    EXPECT_EQ(w.systems.animation.awakeCount(), 1u) << "only the player always animated is stepped";
    EXPECT_NE(modelOf(culled).localRotation(), modelOf(always).localRotation()) << "out of view, nothing is posed";

    // Into view: posed in the frame it is seen, where the one that always ran stands.
    culled->transform().setPosition({3, 0, 30});
    for (int i = 0; i < 8 && culled->culled(); ++i) w.world->frame(frameTime(frame++));
    ASSERT_FALSE(culled->culled());
    EXPECT_FALSE(culled->asleep());
    for (int i = 0; i < 3; ++i, w.world->frame(frameTime(frame++))) {
        EXPECT_EQ(modelOf(culled).localRotation(), modelOf(always).localRotation());
        EXPECT_EQ(modelOf(culled).localPosition(), modelOf(always).localPosition());
    }

    // Out of view again and stopped there: the clip keeps the time it had reached.
    culled->transform().setPosition({3, 0, -30});
    for (int i = 0; i < 8; ++i) w.world->frame(frameTime(frame++));
    ASSERT_TRUE(culled->asleep());
    culled->stop();
    always->stop();
    EXPECT_FLOAT_EQ(culled->time(), always->time());
    w.world->frame(frameTime(frame++));
    EXPECT_FLOAT_EQ(culled->time(), always->time());
    EXPECT_EQ(w.systems.animation.awakeCount(), 0u);
}

// Events of a player out of view fire on the frames they would in view, and a Once clip stops on
// the frame it would: the sleeper is woken for them.
struct SleeperEventCase {
    const char* name;
    WrapMode wrap;
    float eventTime;
    friend void PrintTo(const SleeperEventCase& c, std::ostream* os) { *os << c.name; }
};
const SleeperEventCase kSleeperEvents[] = {
    {"once_mid_clip", WrapMode::Once, 0.5f},
    {"once_at_its_end", WrapMode::Once, 2.0f},
    {"clamp_forever", WrapMode::ClampForever, 1.3f},
    {"loop_every_cycle", WrapMode::Loop, 0.3f},
    {"ping_pong_out_and_back", WrapMode::PingPong, 0.2f},
};
class ClipCullingEvents : public ::testing::TestWithParam<SleeperEventCase> {};

TEST_P(ClipCullingEvents, FireOnTheirFramesOutOfView) {
    const SleeperEventCase& c = GetParam();
    CullWorld w;
    auto clip = std::const_pointer_cast<AnimationClip>(spinClip(c.wrap));
    clip->events.push_back({c.eventTime, "Mark", {}});
    // Both out of view; the recorder sits on the player's object, where events run.
    auto make = [&](const char* name, AnimationCulling culling, float x) {
        GameObject* o = w.world->createObject(name);
        o->addComponent<EventRecorder>();
        o->transform().setPosition({x, 0, -30});
        GameObject* model = w.world->createObject("Model", &o->transform());
        model->addComponent<MeshRenderer>();
        auto* a = o->addComponent<Animation>();
        a->cullingType = culling;
        a->clips = {clip};
        a->play("Spin");
        return a;
    };
    Animation* always = make("Always", AnimationCulling::AlwaysAnimate, 0);
    Animation* culled = make("Culled", AnimationCulling::BasedOnRenderers, 3);
    int asleep = 0, playing = 0;
    for (int frame = 0; frame < 400; ++frame) {
        w.world->frame(frameTime(frame));
        asleep += culled->asleep();
        playing += culled->isPlaying();
        ASSERT_EQ(culled->isPlaying(), always->isPlaying()) << "frame " << frame;
    }
    EXPECT_GT(asleep, playing * 9 / 10) << "it slept between its events";
    const auto& seen = always->gameObject().getComponent<EventRecorder>()->calls;
    const auto& unseen = culled->gameObject().getComponent<EventRecorder>()->calls;
    ASSERT_FALSE(seen.empty());
    ASSERT_EQ(unseen.size(), seen.size());
    for (size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(unseen[i].frame, seen[i].frame) << "event " << i;
        EXPECT_FLOAT_EQ(unseen[i].clipTime, seen[i].clipTime) << "event " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WrapModes, ClipCullingEvents, ::testing::ValuesIn(kSleeperEvents),
                         [](const auto& info) { return std::string(info.param.name); });

// Whatever it is set to, a clip that moves a collider (on its target or under it), a body, or
// switches objects on and off animates every frame out of view; a purely visual one sleeps.
struct PhysicalCase {
    const char* name;
    const char* collider;  // "" none, "Model" on the target, "Model/Part" under it
    bool body = false;     // a kinematic body on the target
    bool switches = false;  // the clip also switches a child on and off
    bool sleeps = false;
    friend void PrintTo(const PhysicalCase& c, std::ostream* os) { *os << c.name; }
};
const PhysicalCase kPhysical[] = {
    {"purely_visual_sleeps", "", false, false, true},
    {"collider_on_the_target", "Model"},
    {"collider_under_the_target", "Model/Part"},
    {"body_on_the_target", "Model", true},
    {"switches_a_child_on_and_off", "", false, true},
};
class ClipCullingPhysical : public ::testing::TestWithParam<PhysicalCase> {};

TEST_P(ClipCullingPhysical, AClipThatMovesSomethingPhysicalNeverStopsPosing) {
    const PhysicalCase& c = GetParam();
    CullWorld w;
    auto clip = std::const_pointer_cast<AnimationClip>(spinClip());
    if (c.switches) clip->tracks.push_back({"Model", ClipProperty::Active, AnimationCurve::linear(0, 1, 2, 1), "", 0});
    Animation* always = w.player("Always", {0, 0, -30}, clip, AnimationCulling::AlwaysAnimate);
    Animation* culled = w.player("Culled", {3, 0, -30}, clip, AnimationCulling::BasedOnRenderers);
    GameObject* model = &modelOf(culled).gameObject();
    w.world->createObject("Part", &model->transform());
    if (*c.collider) culled->transform().find(c.collider)->gameObject().addComponent<BoxCollider>();
    if (c.body) model->addComponent<RigidBody>()->setKinematic(true);
    for (int frame = 0; frame < 60; ++frame) {
        w.world->frame(frameTime(frame));
        ASSERT_TRUE(culled->culled());
        if (c.sleeps) continue;
        ASSERT_FALSE(culled->asleep()) << "frame " << frame;
        ASSERT_EQ(modelOf(culled).localRotation(), modelOf(always).localRotation()) << "frame " << frame;
    }
    EXPECT_EQ(culled->asleep(), c.sleeps);
}

INSTANTIATE_TEST_SUITE_P(Targets, ClipCullingPhysical, ::testing::ValuesIn(kPhysical),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sr::test
