// Clip players: events call their operation on the frame the clip reaches them, tracks pose the
// object, and clips are checked when they load.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/anim/anim_types.h"
#include "engine/audio/audio_types.h"
#include "engine/core/log.h"
#include "engine/data/content.h"
#include "engine/render/light.h"
#include "engine/render/render_types.h"
#include "engine/ui/ui_types.h"
#include "tests/anim/anim_fixture.h"

namespace sr::test {
namespace {

struct EventCase {
    const char* name;
    WrapMode wrap;
    float eventTime;
    int frames;                         // frames of 0.1 s run after play()
    std::vector<uint64_t> firedOnFrames;  // frames counted from the one play() was called before
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const EventCase& c, std::ostream* os) { *os << c.name; }
};

// play() is called before frame 0, which shows the clip's first pose (time 0); frame n shows time
// 0.1 n. A 1 s clip.
const EventCase kEventCases[] = {
    {"mid_clip_event_fires_when_the_clip_reaches_it", WrapMode::Once, 0.5f, 12, {5}},
    {"event_at_time_zero_fires_on_the_first_frame", WrapMode::Once, 0.0f, 5, {0}},
    {"event_at_the_end_of_a_once_clip_fires_on_its_last_frame", WrapMode::Once, 1.0f, 15, {10}},
    {"looping_clip_fires_its_event_every_cycle", WrapMode::Loop, 0.3f, 25, {3, 13, 23}},
    {"ping_pong_fires_on_the_way_out_and_back", WrapMode::PingPong, 0.2f, 21, {2, 18}},
};

class ClipEvents : public ::testing::TestWithParam<EventCase> {};

TEST_P(ClipEvents, CallTheirOperationOnTheRightFrame) {
    const EventCase& c = GetParam();
    AnimWorld w;
    GameObject* o = w.world->createObject("Flag");
    auto* rec = o->addComponent<EventRecorder>();
    auto* anim = o->addComponent<Animation>();
    auto clip = std::const_pointer_cast<AnimationClip>(riseClip("Flag_stand", 0, 1, 1.0f, c.wrap));
    clip->events.push_back({c.eventTime, "Mark", {}});
    anim->clips = {clip};
    const uint64_t start = w.world->clock().frameCount;
    ASSERT_TRUE(anim->play("Flag_stand"));
    for (int i = 0; i < c.frames; ++i) w.world->frame(0.1f);
    std::vector<uint64_t> fired;
    for (auto& call : rec->calls) fired.push_back(call.frame - start);
    EXPECT_EQ(fired, c.firedOnFrames);
}

INSTANTIATE_TEST_SUITE_P(WrapModes, ClipEvents, ::testing::ValuesIn(kEventCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipPlayer, PosesTheObjectAndStopsAtTheEndOfAOnceClip) {
    AnimWorld w;
    GameObject* o = w.world->createObject("Flag");
    auto* anim = o->addComponent<Animation>();
    anim->clips = {riseClip("Flag_stand", 2, 4, 1.0f)};
    anim->play("Flag_stand");
    const float expected[] = {2.0f, 2.5f, 3.0f, 3.5f, 4.0f, 4.0f};  // frames of 0.25 s
    for (float y : expected) {
        w.world->frame(0.25f);
        EXPECT_NEAR(o->transform().localPosition().y, y, 1e-4f);
    }
    EXPECT_FALSE(anim->isPlaying());
    // Playing it again starts it over; rewinding mid-way goes back to the first pose.
    anim->play("Flag_stand");
    w.world->frame(0.25f);
    w.world->frame(0.25f);
    EXPECT_NEAR(o->transform().localPosition().y, 2.5f, 1e-4f);
    anim->rewind("Flag_stand");
    w.world->frame(0.25f);
    EXPECT_NEAR(o->transform().localPosition().y, 2.0f, 1e-4f);
    EXPECT_TRUE(anim->isPlaying("Flag_stand"));
}

// A player keeps what its paths found while nothing is renamed or reparented: renaming the
// target, giving the path to a newcomer, or moving it out from under the root is seen on the
// next frame, and a pose never lands on the object the path has left.
TEST(ClipPlayer, APathFollowsRenamesAndReparentingBetweenFrames) {
    AnimWorld w;
    GameObject* root = w.world->createObject("Body");
    GameObject* arm = w.world->createObject("Arm");
    arm->transform().setParent(&root->transform(), false);
    auto clip = std::make_shared<AnimationClip>();
    clip->name = clip->assetName = "Swing";
    clip->length = 1.0f;
    clip->wrapMode = WrapMode::Loop;
    clip->tracks.push_back({"Arm", ClipProperty::PositionY, AnimationCurve::linear(0, 0.0f, 1, 8.0f), "", 0});
    auto* anim = root->addComponent<Animation>();
    anim->clips = {clip};
    anim->play("Swing");
    auto y = [](GameObject* o) { return o->transform().localPosition().y; };
    w.world->frame(0.25f);
    w.world->frame(0.25f);
    ASSERT_NEAR(y(arm), 2.0f, 1e-4f);

    arm->setName("Old");
    GameObject* fresh = w.world->createObject("Arm");
    fresh->transform().setParent(&root->transform(), false);
    w.world->frame(0.25f);
    EXPECT_NEAR(y(fresh), 4.0f, 1e-4f);
    EXPECT_NEAR(y(arm), 2.0f, 1e-4f);

    // The newcomer leaves; the old one takes the name back.
    fresh->transform().setParent(nullptr, false);
    arm->setName("Arm");
    w.world->frame(0.25f);
    EXPECT_NEAR(y(arm), 6.0f, 1e-4f);
    EXPECT_NEAR(y(fresh), 4.0f, 1e-4f);

    // Gone altogether: the path finds nothing and nothing else moves.
    w.world->destroy(arm);
    w.world->frame(0.25f);
    w.world->frame(0.25f);
    EXPECT_NEAR(y(fresh), 4.0f, 1e-4f);
}

struct AxesCase {
    const char* name;
    bool x, y, z;  // which rotation axes the clip sets
    friend void PrintTo(const AxesCase& c, std::ostream* os) { *os << c.name; }
};

class ClipRotationAxes : public ::testing::TestWithParam<AxesCase> {};

// The angles a clip leaves alone keep the object's own; those it sets take the clip's, on a child
// by path as on the object itself.
TEST_P(ClipRotationAxes, SetAxesTakeTheClipsAnglesAndTheRestKeepTheirOwn) {
    const AxesCase& k = GetParam();
    AnimWorld w;
    GameObject* root = w.world->createObject("Body");
    GameObject* arm = w.world->createObject("Arm");
    arm->transform().setParent(&root->transform(), false);
    const glm::vec3 start(10.0f, 20.0f, 30.0f), keyed(-40.0f, 75.0f, 120.0f);
    auto clip = std::make_shared<AnimationClip>();
    clip->length = 1.0f;
    const bool set[3] = {k.x, k.y, k.z};
    for (const char* path : {"", "Arm"})
        for (int a = 0; a < 3; ++a)
            if (set[a])
                clip->tracks.push_back({path, ClipProperty(int(ClipProperty::RotationX) + a),
                                        AnimationCurve::linear(0, 0.0f, 1, keyed[a]), "", 0});
    for (GameObject* o : {root, arm}) o->transform().setLocalEulerAngles(start);
    // What the pose must be: the object's own angles, with the set ones replaced.
    glm::vec3 expected = eulerDegreesFromQuat(root->transform().localRotation());
    for (int a = 0; a < 3; ++a)
        if (set[a]) expected[a] = keyed[a];
    GameObject* want = w.world->createObject("Expected");
    want->transform().setLocalEulerAngles(expected);
    clip->sample(*root, 1.0f);
    for (GameObject* o : {root, arm}) {
        const glm::quat q = o->transform().localRotation(), e = want->transform().localRotation();
        EXPECT_EQ(q.w, e.w) << o->name();
        EXPECT_EQ(q.x, e.x) << o->name();
        EXPECT_EQ(q.y, e.y) << o->name();
        EXPECT_EQ(q.z, e.z) << o->name();
    }
}

INSTANTIATE_TEST_SUITE_P(Axes, ClipRotationAxes,
                         ::testing::Values(AxesCase{"yOnly", false, true, false}, AxesCase{"xAndZ", true, false, true},
                                           AxesCase{"allThree", true, true, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ClipFiles, AnEventNamingAnOperationNoTypeHasIsALoadError) {
    AnimWorld w;
    Content content(std::filesystem::temp_directory_path(), w.registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    struct Case {
        const char* def;
        const char* error;
    } cases[] = {
        {R"({"tracks": [{"property": "localPosition.y", "keys": [[0, 0], [1, 1]]}], "events": [{"time": 1, "op": "Mark"}]})", nullptr},
        {R"({"events": [{"time": 0.5, "op": "Teleport"}]})", "unknown operation 'Teleport'"},
        {R"({"tracks": [{"property": "glow", "keys": [[0, 0]]}]})", "unknown property 'glow'"},
        {R"({"tracks": [{"property": "intensity", "keys": [[0, 0], [1, 2]]}]})", nullptr},
        {R"({"tracks": [{"property": "color.q", "keys": [[0, 0]]}]})", "unknown property 'color.q'"},
        {R"({"tracks": [{"property": "intensity.y", "keys": [[0, 0]]}]})", "unknown property 'intensity.y'"},
        {R"({"tracks": [{"property": "localScale", "keys": [[0, [1, 1]]]}]})", "expected 3 numbers"},
    };
    for (auto& c : cases) {
        LoadContext ctx(&content, w.world.get());
        std::string err;
        auto p = content.asset("clip", nlohmann::json::parse(c.def), ctx, err);
        if (!c.error) {
            EXPECT_TRUE(p && ctx.ok()) << c.def;
            continue;
        }
        EXPECT_FALSE(p) << c.def;
        ASSERT_FALSE(ctx.errors().empty()) << c.def;
        EXPECT_NE(ctx.errors()[0].message.find(c.error), std::string::npos) << ctx.errors()[0].format();
    }
}

// Clips reach registered fields of any component, not only transforms: a light's intensity and
// one channel of its colour, through the registry.
TEST(ClipFiles, FieldTracksPoseTheFirstComponentThatHasTheField) {
    AnimWorld w;
    Content content(std::filesystem::temp_directory_path(), w.registry);
    registerRenderAssets(content);
    registerAnimAssets(content);
    registerAudioAssets(content);
    LoadContext ctx(&content, w.world.get());
    std::string err;
    auto p = content.asset("clip", nlohmann::json::parse(R"({"tracks": [
        {"property": "intensity", "keys": [[0, 0], [1, 2]]},
        {"property": "color.g", "keys": [[0, 1], [1, 0]]},
        {"property": "localPosition.y", "keys": [[0, 0], [1, 4]]}]})"), ctx, err);
    ASSERT_TRUE(p && ctx.ok()) << (ctx.errors().empty() ? err : ctx.errors()[0].format());
    auto clip = std::static_pointer_cast<const AnimationClip>(p);
    GameObject* o = w.world->createObject("Lamp");
    auto* light = o->addComponent<Light>();
    light->color = Color(glm::vec4(0.5f, 1.0f, 0.25f, 1.0f));
    clip->sample(*o, 0.5f);
    EXPECT_NEAR(light->intensity, 1.0f, 1e-5f);
    EXPECT_NEAR(light->color.g, 0.5f, 1e-5f);
    EXPECT_NEAR(light->color.r, 0.5f, 1e-5f);  // the other channels are left as they were
    EXPECT_NEAR(light->color.b, 0.25f, 1e-5f);
    EXPECT_NEAR(o->transform().localPosition().y, 2.0f, 1e-5f);
    // An object without such a component is left alone.
    GameObject* bare = w.world->createObject("Bare");
    clip->sample(*bare, 0.5f);
    EXPECT_NEAR(bare->transform().localPosition().y, 2.0f, 1e-5f);
}

}  // namespace
}  // namespace sr::test
