// A run as the player plays it: scripted pointer and key input through the headless runner on
// small fixture tracks, read back through the run report and the live objects.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "engine/render/camera.h"
#include "engine/ui/graphics.h"
#include "game/gameplay/camera_controller.h"
#include "game/gameplay/moving_obstacle.h"
#include "game/levels/player_prefs.h"
#include "game/ui/upgrade.h"
#include "harness.h"
#include "platform/sdl/key_steering.h"

namespace sr::test {
namespace {

using nlohmann::json;

// Starting cubes come from the start-cube upgrade: level n gives n + 1 cubes.
void startCubes(int n) { PlayerPrefs::setInt(CubeUpgrade::CurrentUpgradeKey, n - 1); }

TEST(Run, WithoutInputThePlayerStandsAtTheStart) {
    Scenario s("flat.json");
    s.seconds(2);
    json r = s.report();
    EXPECT_EQ(r["outcome"], "running");
    EXPECT_NEAR(r["player"][2].get<float>(), 0.0f, 1e-5f);
    EXPECT_EQ(r["stack"], 1);
}

TEST(Run, TheFirstTapStartsTheRunAndThePlayerRunsForward) {
    Scenario s("flat.json", tap(0.1));
    s.seconds(1.15);  // about one second of running at the authored speed
    json r = s.report();
    EXPECT_EQ(r["outcome"], "running");
    float speed = s.player()->FrwdMoveSpeed;
    EXPECT_NEAR(r["player"][2].get<float>(), speed * 1.0f, speed * 0.1f);
}

// A straight track (the flat fixture's ground) with `extra` objects and the player's
// PlayerController fields overridden by `playerFields`, written to the temp folder.
std::string trackWith(const std::string& name, const json& extra, const json& playerFields = json::object()) {
    json player = {{"template", "player"}, {"name", "Player"}, {"position", {0, 0.5, 0}}};
    if (!playerFields.empty()) player["components"] = json::array({playerFields});
    json objects = json::array({{{"template", "ui/hud"}, {"name", "HUD"}},
                                player,
                                {{"template", "camera_rig"}, {"name", "CameraRig"}}});
    for (int i = 0; i < 4; ++i)
        objects.push_back({{"template", "track/ground"}, {"name", "Ground" + std::to_string(i)},
                           {"position", {0, 0, -10 + 20 * i}}});
    for (auto& e : extra) objects.push_back(e);
    auto path = std::filesystem::temp_directory_path() / ("sr_track_" + std::to_string(::getpid()) + "_" + name + ".json");
    std::ofstream(path) << json{{"name", name}, {"objects", objects}}.dump();
    return path.string();
}

struct DragCase {
    const char* name;
    float fromX, toX;  // pixels on a 1080-wide screen
    float expected;    // sideways offset of Graphics, in units of Sensitivity (before clamping)
    float sideMax = 2.5f;  // the authored limit
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const DragCase& c, std::ostream* os) { *os << c.name; }
};

class Drag : public ::testing::TestWithParam<DragCase> {};

TEST_P(Drag, MovesTheStackBySensitivityPerScreenWidthWithinTheLimit) {
    const DragCase& c = GetParam();
    json input = tap(0.05);
    append(input, json::array({{{"t", 0.3}, {"type", "down"}, {"x", c.fromX}, {"y", 500}},
                               {{"t", 0.35}, {"type", "move"}, {"x", (c.fromX + c.toX) / 2}, {"y", 520}},
                               {{"t", 0.4}, {"type", "move"}, {"x", c.toX}, {"y", 900}},
                               {{"t", 0.45}, {"type", "up"}, {"x", c.toX}, {"y", 900}}}));
    const std::string scene = trackWith(c.name, json::array(), {{"type", "PlayerController"}, {"SideMax", c.sideMax}});
    Scenario s(scene, input, c.name);
    std::filesystem::remove(scene);
    s.seconds(2.0);
    PlayerController* p = s.player();
    ASSERT_NE(p, nullptr);
    // The authored SideMax less half a cube; no room at all when that is below zero.
    const float limit = std::max(c.sideMax - 0.5f * p->BoxSize, 0.0f);
    float want = std::clamp(c.expected * p->Sensitivity, -limit, limit);
    EXPECT_NEAR(s.report()["graphics_x"].get<float>(), want, 1e-3f);
    EXPECT_NEAR(p->DesiredLocalPos.x, want, 1e-5f);
    EXPECT_LE(std::abs(p->DesiredLocalPos.x), limit + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Run, Drag,
                         ::testing::Values(DragCase{"quarter_right", 400, 400 + 270, 0.25f},
                                           DragCase{"tenth_left", 700, 700 - 108, -0.1f},
                                           DragCase{"whole_width_is_clamped", 0, 1080, 1.0f},
                                           DragCase{"whole_width_left_is_clamped", 1080, 0, -1.0f},
                                           DragCase{"no_room_when_the_limit_is_under_half_a_cube", 400, 670, 0.25f, 0.3f},
                                           DragCase{"no_room_to_the_left_either", 700, 592, -0.1f, 0.3f}),
                         [](const auto& info) { return std::string(info.param.name); });

struct KeySteerCase {
    const char* name;
    const char* key;
    float direction;  // -1 left, 1 right
    friend void PrintTo(const KeySteerCase& c, std::ostream* os) { *os << c.name; }
};

class KeySteer : public ::testing::TestWithParam<KeySteerCase> {};

// A key held for a while moves the stack as far as a drag of the same pace and length: the
// keys steer through the pointer, at the steering's rate.
TEST_P(KeySteer, MovesTheStackAsFarAsTheEquivalentDrag) {
    const KeySteerCase& c = GetParam();
    const double from = 0.3, to = 0.6;
    const float travel = c.direction * platform::KeySteering::kRate * 1080.0f * float(to - from);
    json keys = tap(0.05);
    append(keys, json::array({{{"t", from}, {"type", "keydown"}, {"key", c.key}},
                              {{"t", to}, {"type", "keyup"}, {"key", c.key}}}));
    json drag = tap(0.05);
    append(drag, json::array({{{"t", from}, {"type", "down"}, {"x", 540}, {"y", 500}},
                              {{"t", to - 0.05}, {"type", "move"}, {"x", 540 + travel}, {"y", 500}},
                              {{"t", to}, {"type", "up"}, {"x", 540 + travel}, {"y", 500}}}));
    Scenario byKeys("flat.json", keys, std::string(c.name) + "_keys");
    byKeys.seconds(2.0);
    const float keyed = byKeys.report()["graphics_x"].get<float>();
    Scenario byDrag("flat.json", drag, std::string(c.name) + "_drag");
    byDrag.seconds(2.0);
    const float dragged = byDrag.report()["graphics_x"].get<float>();
    ASSERT_GT(std::abs(dragged), 0.5f) << "the drag should have steered";
    // Within one frame's travel: the press frame itself does not move.
    const float oneFrame = platform::KeySteering::kRate / 60.0f * byKeys.player()->Sensitivity;
    EXPECT_NEAR(keyed, dragged, oneFrame + 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Run, KeySteer,
                         ::testing::Values(KeySteerCase{"right_arrow", "right", 1.0f},
                                           KeySteerCase{"left_arrow", "left", -1.0f},
                                           KeySteerCase{"d", "d", 1.0f}, KeySteerCase{"a", "a", -1.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Run, ASteeringKeyStartsTheRunLikeATap) {
    Scenario s("flat.json", json::array({{{"t", 0.1}, {"type", "keydown"}, {"key", "right"}},
                                         {{"t", 0.2}, {"type", "keyup"}, {"key", "right"}}}));
    s.seconds(1.15);
    json r = s.report();
    EXPECT_EQ(r["outcome"], "running");
    EXPECT_GT(r["player"][2].get<float>(), 0.5f * s.player()->FrwdMoveSpeed);
}

TEST(Run, TheStickSteersLikeTheKeysAndRestsInsideItsDeadZone) {
    Scenario s("flat.json", tap(0.05));
    s.frames(10);
    s.app().setStick(0.1f);  // resting slack
    s.frames(30);
    EXPECT_NEAR(s.report()["graphics_x"].get<float>(), 0.0f, 1e-4f);
    s.app().setStick(-1.0f);
    s.frames(10);
    s.app().setStick(0.0f);
    s.frames(60);
    EXPECT_LT(s.report()["graphics_x"].get<float>(), -0.3f);
}

TEST(Run, ThePauseOverlayStopsGameTimeAndClosingItGoesOn) {
    Scenario s("flat.json", tap(0.05));
    s.seconds(0.5);
    const double t0 = s.report()["time"].get<double>();
    const float z0 = s.report()["player"][2].get<float>();
    s.app().setMenu(true);
    ASSERT_TRUE(s.app().menuOpen());
    s.seconds(1.0);
    EXPECT_NEAR(s.report()["time"].get<double>(), t0, 1e-9);
    EXPECT_NEAR(s.report()["player"][2].get<float>(), z0, 1e-5f);
    s.app().setMenu(false);
    EXPECT_FALSE(s.app().menuOpen());
    s.seconds(0.5);
    EXPECT_NEAR(s.report()["time"].get<double>(), t0 + 0.5, 1e-3);
    EXPECT_GT(s.report()["player"][2].get<float>(), z0 + 0.2f * s.player()->FrwdMoveSpeed);
}

TEST(Run, TheMuteIconAndTheScreenshotNoticeShowForAMomentOfRealTimeEvenUnderThePauseOverlay) {
    Scenario s("flat.json");
    s.frames(2);
    EXPECT_EQ(s.app().muteIcon(), nullptr);
    s.app().setMuted(true, false);  // the kept setting at start shows nothing
    EXPECT_EQ(s.app().muteIcon(), nullptr);
    s.app().toggleMute();
    EXPECT_FALSE(s.app().muted());
    GameObject* icon = s.app().muteIcon();
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->transform().find("Badge/On")->gameObject().activeSelf());
    EXPECT_FALSE(icon->transform().find("Badge/Off")->gameObject().activeSelf());
    s.app().toggleMute();  // pressed again while up: the same icon, now crossed out
    EXPECT_EQ(s.app().muteIcon(), icon);
    EXPECT_TRUE(icon->transform().find("Badge/Off")->gameObject().activeSelf());
    EXPECT_FALSE(icon->transform().find("Badge/On")->gameObject().activeSelf());

    s.app().showNotice("Screenshot saved\nshot.png", 2.0f);
    ASSERT_NE(s.app().notice(), nullptr);
    EXPECT_EQ(s.app().notice()->transform().find("Band/Label")->gameObject().getComponent<Text>()->text,
              "Screenshot saved\nshot.png");
    s.app().setMenu(true);  // game time stops; the messages still go
    s.seconds(1.6);
    EXPECT_EQ(s.app().muteIcon(), nullptr);
    EXPECT_NE(s.app().notice(), nullptr);
    s.seconds(0.5);
    EXPECT_EQ(s.app().notice(), nullptr);
    EXPECT_TRUE(s.app().menuOpen());
}

// The overlay's buttons, clicked with the pointer on the 1080x1920 screen (from the bottom: Quit,
// Fullscreen, Mute, Resume, over the middle).
struct OverlayClick {
    const char* name;
    float y;
    bool stillOpen, muted, fullscreen, quit;
    friend void PrintTo(const OverlayClick& c, std::ostream* os) { *os << c.name; }
};

class PauseOverlayButton : public ::testing::TestWithParam<OverlayClick> {};

TEST_P(PauseOverlayButton, DoesWhatItSaysOnAClick) {
    const OverlayClick& c = GetParam();
    // The fixture track has no UI of its own: the overlay brings its own pointer routing.
    Scenario s("flat.json", tap(0.05), std::string("Overlay") + c.name);
    s.seconds(0.5);
    s.app().setMenu(true);
    s.world().input().pointerDown({540, c.y});
    s.world().input().pointerUp({540, c.y});
    s.frames(1);
    EXPECT_EQ(s.app().menuOpen(), c.stillOpen);
    EXPECT_EQ(s.app().muted(), c.muted);
    EXPECT_EQ(s.app().takeFullscreenRequest(), c.fullscreen);
    EXPECT_FALSE(s.app().takeFullscreenRequest()) << "one press, one request";
    EXPECT_EQ(s.app().quitRequested(), c.quit);
    EXPECT_EQ(s.app().limitReached(), c.quit);
    if (c.muted) {
        GameObject* label = s.world().find("PauseMenu/Dim/Panel/Mute/Label");
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->getComponent<Text>()->text, "Sound: off");
    }
    const double t0 = s.report()["time"].get<double>();
    s.frames(30);
    EXPECT_EQ(s.report()["time"].get<double>() > t0, !c.stillOpen) << "game time runs only once it is closed";
}

INSTANTIATE_TEST_SUITE_P(
    Buttons, PauseOverlayButton,
    ::testing::Values(OverlayClick{"Resume", 1060, false, false, false, false},
                      OverlayClick{"Mute", 910, true, true, false, false},
                      OverlayClick{"Fullscreen", 760, true, false, true, false},
                      OverlayClick{"Quit", 610, true, false, false, true},
                      OverlayClick{"DimOutsideThePanel", 1700, true, false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Run, ThePauseOverlayLeavingWithItsSceneEndsThePause) {
    Scenario s("flat.json", tap(0.05));
    s.seconds(0.5);
    s.app().setMenu(true);
    s.world().destroy(s.world().find("PauseMenu"));
    s.frames(1);
    EXPECT_FALSE(s.app().menuOpen());
    const double t0 = s.report()["time"].get<double>();
    s.seconds(0.5);
    EXPECT_NEAR(s.report()["time"].get<double>(), t0 + 0.5, 1e-3);
    s.app().setMenu(true);
    EXPECT_TRUE(s.app().menuOpen()) << "and it opens again";
}

TEST(Run, APressBeforeTheRunStartsIsNoDragEvenWhileHeldAfterTheStart) {
    Scenario s("flat.json", json::array({{{"t", 0.0}, {"type", "down"}, {"x", 300}, {"y", 500}}}));
    s.frames(3);
    s.player()->StartMoving();  // as the start screen does
    s.world().input().pointerMove({900, 500});
    s.frames(30);
    EXPECT_FALSE(s.player()->IsDraging);
    EXPECT_FLOAT_EQ(s.player()->DesiredLocalPos.x, 0.0f);
    // The next press steers.
    s.world().input().pointerUp({900, 500});
    s.frames(1);
    s.world().input().pointerDown({540, 500});
    s.frames(1);
    s.world().input().pointerMove({540 + 108, 500});
    s.frames(1);
    EXPECT_TRUE(s.player()->IsDraging);
    EXPECT_NEAR(s.player()->DesiredLocalPos.x, 0.1f * s.player()->Sensitivity, 1e-4f);
}

TEST(Run, ASpaceKeyWinsAtOnce) {
    Scenario s("flat.json", json::array({{{"t", 0.5}, {"type", "key"}, {"key", "space"}}}));
    s.seconds(0.6);
    json r = s.report();
    EXPECT_EQ(r["outcome"], "win");
    EXPECT_EQ(r["multiplier"], 1) << "nothing under the character carries a multiplier";
    EXPECT_TRUE(s.player()->IsDancing);
}

TEST(Run, AWallTwoCubesHighTakesTwoCubesAndTheRunGoesOn) {
    Scenario s("wall2.json", tap(0.05));
    startCubes(3);
    s.seconds(4);
    json r = s.report();
    EXPECT_EQ(r["outcome"], "running");
    EXPECT_EQ(r["stack"], 1);
    EXPECT_GT(r["player"][2].get<float>(), 14.0f) << "the player went on past the wall";
}

struct GrazeCase {
    const char* name;
    std::vector<bool> turns;  // the turns taken before the wall, true = right
    float side;               // the wall's side of the stack: +1 right, -1 left
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const GrazeCase& c, std::ostream* os) { *os << c.name; }
};

class Graze : public ::testing::TestWithParam<GrazeCase> {};

TEST_P(Graze, ACubeSlidingAlongAWallsSideStaysInTheStackAtAnyHeading) {
    const GrazeCase& c = GetParam();
    // The heading exactly as the turning routine leaves it.
    glm::quat heading(1, 0, 0, 0);
    for (bool right : c.turns) heading = heading * glm::angleAxis(glm::radians(right ? 90.0f : -90.0f), glm::vec3(0, 1, 0));
    glm::vec3 right = heading * glm::vec3(1, 0, 0), forward = heading * glm::vec3(0, 0, 1);
    // A wall 3 wide and 20 long beside the stack, its face just into the cubes' sides.
    glm::vec3 at = right * (c.side * (0.49f + 1.5f - 0.005f)) + forward * 8.0f;
    glm::vec3 euler = eulerDegreesFromQuat(heading);
    json wall = {{"template", "track/wall"}, {"name", "Wall"}, {"position", {at.x, 0, at.z}},
                 {"rotation", {euler.x, euler.y, euler.z}}, {"scale", {3, 3, 20}}};
    const std::string scene = trackWith(c.name, json::array({wall}));
    Scenario s(scene, tap(0.05), c.name);
    std::filesystem::remove(scene);
    startCubes(3);
    s.frames(1);
    s.player()->transform().setRotation(heading);
    s.seconds(1.5);
    EXPECT_EQ(s.report()["outcome"], "running");
    EXPECT_EQ(s.player()->CurrentStackNum, 3);
}

INSTANTIATE_TEST_SUITE_P(Run, Graze,
                         ::testing::Values(GrazeCase{"straight_wall_right", {}, 1}, GrazeCase{"straight_wall_left", {}, -1},
                                           GrazeCase{"after_a_right_turn_wall_right", {true}, 1},
                                           GrazeCase{"after_a_right_turn_wall_left", {true}, -1},
                                           GrazeCase{"after_two_right_turns_wall_right", {true, true}, 1},
                                           GrazeCase{"after_a_left_turn_wall_right", {false}, 1},
                                           GrazeCase{"after_a_left_turn_wall_left", {false}, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Run, TheLastCubeOnAWallEndsTheRunInADeath) {
    Scenario s("wall1.json", tap(0.05));
    s.seconds(3);
    json r = s.report();
    EXPECT_EQ(r["outcome"], "death");
    EXPECT_EQ(r["stack"], 1) << "the last cube stays in the stack";
    EXPECT_LT(r["player"][2].get<float>(), 12.0f) << "the root stopped at the wall";
}

TEST(Run, LavaTakesTheCubeThatTouchesIt) {
    Scenario s("lava.json", tap(0.05));
    startCubes(3);
    s.seconds(4);
    json r = s.report();
    EXPECT_EQ(r["outcome"], "running");
    EXPECT_EQ(r["stack"], 2);
}

TEST(Run, AWinOnTheStairsReadsTheMultiplierOfTheStepUnderTheCharacter) {
    // Six cubes climb five steps, losing one on each; the last one runs into step six while the
    // character stands above step five.
    Scenario s("stairs.json", tap(0.05));
    startCubes(6);
    s.seconds(6);
    json r = s.report();
    ASSERT_EQ(r["outcome"], "win");
    EXPECT_EQ(r["multiplier"], 5);
    EXPECT_TRUE(r["climbing"].get<bool>());
}

TEST(Camera, BacksOffForTheStartingCubesAndAsTheStackGrowsAndStopsAtZoomMax) {
    Scenario s("flat.json");
    startCubes(4);
    s.frames(2);
    CameraController* cam = CameraController::Instance.get();
    ASSERT_NE(cam, nullptr);
    ASSERT_TRUE(cam->Cam);
    auto settledDistance = [&] {
        s.seconds(3);
        return glm::length(cam->Cam->transform().localPosition());
    };
    float previous = 0.0f;
    int maxCubes = int(std::ceil(cam->ZoomMax / cam->ZoomOutAmount)) + 3;
    for (int n = 4; n <= maxCubes; ++n) {
        if (n > 4) s.player()->AddOne();
        float d = settledDistance();
        float want = std::min(cam->ZoomOutAmount * float(n), cam->ZoomMax);
        EXPECT_NEAR(d, want, 0.02f) << n << " cubes" << (n == 4 ? " (the starting stack)" : "");
        EXPECT_GE(d + 1e-4f, previous);
        previous = d;
    }
}

TEST(Camera, KeepsTheCharacterOnTopOfATallStackInTheFrame) {
    // The levels' stacks reach 15 to 30 cubes. Screen y counts from the bottom; the HUD's level
    // bar covers the top fifth.
    Scenario s("flat.json");
    s.frames(2);
    PlayerController* p = s.player();
    Camera* cam = Camera::main(s.world());
    ASSERT_TRUE(p && p->PlayerObject && cam);
    const float h = float(s.world().input().screenHeight());
    struct Case {
        int cubes;
        float highestY;  // of the head, in screen heights
    };
    for (Case c : {Case{12, 0.8f}, Case{20, 0.85f}, Case{30, 0.95f}}) {
        while (p->CurrentStackNum < c.cubes) p->AddOne();
        s.seconds(3);
        const glm::vec3 feet = p->transform().position();
        const glm::vec3 head = p->PlayerObject->transform().position() + glm::vec3(0, 2, 0);
        const glm::vec3 top = cam->worldToScreen(head), bottom = cam->worldToScreen(feet);
        EXPECT_GT(top.z, 0.0f) << c.cubes << " cubes";
        EXPECT_LT(top.y, c.highestY * h) << c.cubes << " cubes: the head is out of view";
        EXPECT_GT(bottom.y, 0.05f * h) << c.cubes << " cubes: the bottom cube is out of view";
    }
}

TEST(Obstacle, WithSpeedTwoAndLengthFourOnePassTakesOneSecond) {
    Scenario s("mover.json");
    s.frames(1);  // set-up: the path is fixed from where it stands
    MovingObstacle* m = s.world().find("Mover")->getComponent<MovingObstacle>();
    ASSERT_NE(m, nullptr);
    glm::vec3 start = m->StartPos, end = m->EndPos;
    EXPECT_NEAR(glm::length(end - start), 4.0f, 1e-4f);
    int frames = 1;
    while (m->Right && frames < 200) {
        s.frames(1);
        ++frames;
    }
    // One pass is Length / Speed^2 = 1 s; float rounding may leave it one frame either way.
    EXPECT_NEAR(frames, 60, 1);
    EXPECT_NEAR(glm::length(m->transform().position() - end), 0.0f, 1e-4f) << "the clamp lands exactly on the end";
    s.frames(frames);
    EXPECT_TRUE(m->Right);
    EXPECT_NEAR(glm::length(m->transform().position() - start), 0.0f, 1e-4f);
}

// A wall far past the camera's reach (and out of the physics world) is not posed, but its time
// runs on: once the camera is near again it stands exactly where a wall posed every frame would,
// in step with one that never stopped.
TEST(Obstacle, AFarWallIsNotPosedButStandsWhereItShouldWhenTheCameraComesNear) {
    Scenario s("#1");
    s.frames(1);
    const PrefabRef wall = s.app().content().prefab("track/moving_wall");
    ASSERT_NE(wall, nullptr);
    GameObject* near = s.world().instantiate(*wall, {0, 0, 20}, glm::quat(1, 0, 0, 0));
    GameObject* far = s.world().instantiate(*wall, {0, 0, 5000}, glm::quat(1, 0, 0, 0));
    auto* n = near->getComponent<MovingObstacle>();
    auto* f = far->getComponent<MovingObstacle>();
    s.frames(2);
    const glm::vec3 nearAt = near->transform().position(), farAt = far->transform().position();
    s.frames(25);
    EXPECT_NE(near->transform().position(), nearAt);
    EXPECT_EQ(far->transform().position(), farAt) << "out of anyone's sight: not posed";
    EXPECT_EQ(f->time, n->time);
    EXPECT_EQ(f->Right, n->Right);

    // The player (and the camera after it) jumps to the far wall.
    s.player()->transform().setPosition({0, 0.5f, 4990});
    s.frames(3);
    EXPECT_EQ(f->time, n->time);
    EXPECT_EQ(far->transform().position(), glm::mix(f->StartPos, f->EndPos, f->time / f->Duration));
    s.frames(10);
    EXPECT_EQ(far->transform().position(), glm::mix(f->StartPos, f->EndPos, f->time / f->Duration)) << "posed again";
    EXPECT_NE(near->transform().position(), glm::mix(n->StartPos, n->EndPos, n->time / n->Duration))
        << "the wall left behind is no longer posed";
}

}  // namespace
}  // namespace sr::test
