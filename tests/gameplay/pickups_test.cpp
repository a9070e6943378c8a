// Pickups and track markers as a run meets them: loose cubes, gems, speed pads, magnets, turn
// points, checkpoints and the progress end, on small straight tracks through the headless runner.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <glm/gtc/quaternion.hpp>

#include "apps/stackrunner/alloc_count.h"
#include "engine/anim/animation.h"
#include "engine/audio/audio_system.h"
#include "engine/physics/collider.h"
#include "engine/render/particles.h"
#include "game/effects/pool.h"
#include "game/gameplay/box.h"
#include "game/gameplay/track_markers.h"
#include "engine/ui/graphics.h"
#include "game/ui/ui_manager.h"
#include "harness.h"

namespace sr::test {
namespace {

using nlohmann::json;

// A straight track along +z from z = -10 to 70 with the audio player, the player (optionally
// extended by `playerExtra` keys) and `extra` objects; the run starts with a tap at 0.05 s.
std::string track(const std::string& name, const json& extra, const json& playerExtra = json::object()) {
    json player = {{"template", "player"}, {"name", "Player"}, {"position", {0, 0.5, 0}}};
    for (auto& [k, v] : playerExtra.items()) player[k] = v;
    json objects = json::array({{{"name", "Audio"}, {"components", json::array({{{"type", "HyperAudioManager"}}})}},
                                {{"template", "ui/hud"}, {"name", "HUD"}},
                                player,
                                {{"template", "camera_rig"}, {"name", "CameraRig"}}});
    for (int i = 0; i < 4; ++i)
        objects.push_back({{"template", "track/ground"}, {"name", "Ground" + std::to_string(i)},
                           {"position", {0, 0, -10 + 20 * i}}});
    for (auto& e : extra) objects.push_back(e);
    auto path = std::filesystem::temp_directory_path() /
                ("sr_pickups_" + std::to_string(::getpid()) + "_" + name + ".json");
    std::ofstream(path) << json{{"name", name}, {"objects", objects}}.dump();
    return path.string();
}

// A run on `extra`, with the scene file gone once it is loaded.
struct TrackRun {
    TrackRun(const std::string& name, const json& extra, json input = tap(0.05), const json& playerExtra = json::object())
        : file(track(name, extra, playerExtra)), s(file, input, name) {
        std::filesystem::remove(file);
    }
    std::string file;
    Scenario s;
};

// A drag from the centre to `toX` pixels, pressed at `t`.
json dragTo(double t, float toX) {
    return json::array({{{"t", t}, {"type", "down"}, {"x", 540}, {"y", 600}},
                        {{"t", t + 0.05}, {"type", "move"}, {"x", (540 + toX) / 2}, {"y", 600}},
                        {{"t", t + 0.1}, {"type", "move"}, {"x", toX}, {"y", 600}},
                        {{"t", t + 0.15}, {"type", "up"}, {"x", toX}, {"y", 600}}});
}

TEST(Pickups, AColumnOfThreeCubesSteeredIntoFromTheSideAddsThree) {
    json input = tap(0.05);
    append(input, dragTo(0.3, 1000));  // all the way right: the stack's lane is x = 2
    TrackRun r("column", json::array({{{"template", "pickups/cube_column"}, {"name", "Column"}, {"position", {2, 0, 14}}}}),
          input);
    r.s.seconds(3);
    PlayerController* p = r.s.player();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(r.s.report()["stack"], 4);
    ASSERT_EQ(p->BoxList.size(), 4u);
    for (size_t i = 0; i < p->BoxList.size(); ++i) {
        GameObject* b = p->BoxList[i].get();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->tag(), "Respawn");
        EXPECT_EQ(b->transform().parent(), &p->Graphics->transform());
        EXPECT_NEAR(b->transform().localPosition().y, float(i) * p->BoxSize, 0.05f);
    }
}

TEST(Pickups, AGemIsHiddenAndCountedOnceEvenWhenTwoOfThePlayersCollidersEnterIt) {
    // A second pickup trigger on the player, entering the gem in the same step as the first.
    json second = {{"override",
                    {{"Graphics",
                      {{"children", json::array({{{"name", "Extra"}, {"tag", "Player"}, {"layer", "Trigger"},
                                                  {"components", json::array({{{"type", "BoxCollider"},
                                                                               {"isTrigger", true},
                                                                               {"center", {0, 1, 0.2}},
                                                                               {"size", {1.1, 2, 1.4}}}})}}})}}}}}};
    TrackRun r("gem", json::array({{{"template", "pickups/gem"}, {"name", "Gem"}, {"position", {0, 1, 8}}}}), tap(0.05),
          second);
    GameObject* gem = r.s.world().find("Gem");
    ASSERT_NE(gem, nullptr);
    Handle<GameObject> gemHandle(gem);
    r.s.seconds(2.5);
    EXPECT_FALSE(gemHandle->activeSelf());
    json rep = r.s.report();
    EXPECT_EQ(rep["gems"], 1);
    EXPECT_EQ(rep["round_gems"], 1) << "one icon flew to the counter and credited one gem";
    auto& mixer = r.s.world().system<AudioSystem>()->silentMixer();
    int gemSounds = 0;
    for (auto& v : mixer.voices()) gemSounds += v.clipName == "gem_collect";
    EXPECT_EQ(gemSounds, 1);
    EXPECT_EQ(rep["pool"]["effects/gem_burst"]["created"], 6) << "the warm pool made nothing during the run";
}

TEST(Pickups, ASpeedPadBoostsTo1Point7AndTheBoostDecaysToOne) {
    TrackRun r("speed", json::array({{{"template", "pickups/speed_pad"}, {"name", "Pad"}, {"position", {0, 0, 8}}}}));
    PlayerController* p = r.s.player();
    ASSERT_NE(p, nullptr);
    float peak = 0.0f;
    int frame = 0;
    for (; frame < 240 && p->SpeedMultiplier <= 1.0f; ++frame) r.s.frames(1);
    ASSERT_GT(p->SpeedMultiplier, 1.0f) << "the pad was reached";
    peak = p->SpeedMultiplier;
    EXPECT_NEAR(peak, 1.7f, 0.15f * 0.05f) << "set to 1.7, then a step or two of decay";
    r.s.seconds(2.0);
    EXPECT_NEAR(p->SpeedMultiplier, peak - 0.15f * 2.0f, 0.01f);
    r.s.seconds(3.0);
    EXPECT_EQ(p->SpeedMultiplier, 1.0f) << "back at exactly 1, never below";
}

TEST(Pickups, AMagnetPullsTheLooseCubesInItsVolumeAndStopsAfterItsDuration) {
    json objects = json::array({
        {{"template", "pickups/magnet"}, {"name", "Magnet"}, {"position", {0, 0, 5}},
         {"components", json::array({{{"type", "Magnet"}, {"Duration", 1.0}}})}},
        // Off the player's lane, within reach of the pull while it lasts.
        {{"template", "box"}, {"name", "Near"}, {"position", {-2, 0.5, 14}}},
        // Off the lane and only inside the volume's reach after the magnet has gone.
        {{"template", "box"}, {"name", "Far"}, {"position", {-2, 0.5, 60}}},
    });
    TrackRun r("magnet", objects);
    Handle<GameObject> magnet(r.s.world().find("Magnet"));
    Handle<GameObject> near(r.s.world().find("Near")), far(r.s.world().find("Far"));
    ASSERT_TRUE(magnet && near && far);
    Magnet* m = magnet->getComponent<Magnet>();
    bool flew = false;
    for (int i = 0; i < 60 * 3; ++i) {
        r.s.frames(1);
        flew = flew || near->getComponent<Box>()->IsFollwoing;
    }
    PlayerController* p = r.s.player();
    EXPECT_TRUE(flew);
    EXPECT_EQ(near->tag(), "Respawn") << "the pulled cube joined the stack";
    EXPECT_EQ(magnet->tag(), "Respawn");
    EXPECT_FALSE(magnet->activeSelf()) << "hidden when its time is up";
    EXPECT_FALSE(m->IsActive);
    EXPECT_FALSE(m->Col->enabled());
    r.s.seconds(6);  // past the far cube
    EXPECT_EQ(far->tag(), "Collectible");
    EXPECT_FALSE(far->getComponent<Box>()->IsFollwoing);
    EXPECT_EQ(p->CurrentStackNum, 2);
}

TEST(Pickups, ATurnPointTurnsOnceByAQuarterTurnAndTheStackFollows) {
    json objects = json::array({
        {{"template", "track/turn_right"}, {"name", "Turn"}, {"position", {0, 0, 6}}},
        // Track after the turn, along +x.
        {{"template", "track/ground"}, {"name", "After"}, {"position", {0, 0, 9.6}}, {"rotation", {0, 90, 0}}},
        {{"template", "track/ground"}, {"name", "After2"}, {"position", {20, 0, 9.6}}, {"rotation", {0, 90, 0}}},
    });
    TrackRun r("turn", objects);
    PlayerController* p = r.s.player();
    ASSERT_NE(p, nullptr);
    p->AddOne();  // two cubes, to see the stack follow
    r.s.seconds(3);
    json rep = r.s.report();
    EXPECT_EQ(rep["turns"], 1);
    glm::quat q = p->transform().rotation();
    glm::quat quarter = glm::angleAxis(glm::radians(90.0f), glm::vec3(0, 1, 0));
    EXPECT_NEAR(std::fabs(glm::dot(q, quarter)), 1.0f, 1e-6f) << "exactly a quarter turn to the right";
    EXPECT_GT(rep["player"][0].get<float>(), 5.0f) << "now running along +x";
    // The stack stands on the new heading under the character.
    glm::vec3 g = p->Graphics->transform().position();
    for (auto& h : p->BoxList) {
        glm::vec3 b = h->transform().position();
        EXPECT_NEAR(b.x, g.x, 0.05f);
        EXPECT_NEAR(b.z, g.z, 0.05f);
    }
    EXPECT_EQ(rep["stack"], 2);
    // Entering again does nothing.
    TurnPoint* tp = r.s.world().find("Turn")->getComponent<TurnPoint>();
    tp->onTriggerEnter(*p->Graphics->getComponent<Collider>());
    r.s.seconds(1);
    EXPECT_EQ(r.s.report()["turns"], 1);
}

TEST(Pickups, ACheckpointPlaysItsSoundConfettiAndFlagClipOncePerPass) {
    TrackRun r("checkpoint", json::array({{{"template", "track/checkpoint"}, {"name", "Check"}, {"position", {0, 0, 8}}}}));
    GameObject* cp = r.s.world().find("Check");
    ASSERT_NE(cp, nullptr);
    Animation* anim = cp->getComponent<Animation>();
    ParticleEmitter* confetti = cp->getComponent<CheckPoint>()->Confetti.get();
    ASSERT_TRUE(anim && confetti);
    EXPECT_FALSE(anim->isPlaying());
    bool flagPlayed = false, confettiFlew = false;
    for (int i = 0; i < 60 * 3; ++i) {
        r.s.frames(1);
        flagPlayed = flagPlayed || anim->isPlaying("Flag_stand");
        confettiFlew = confettiFlew || confetti->particleCount() > 0;
    }
    EXPECT_TRUE(flagPlayed);
    EXPECT_TRUE(confettiFlew);
    auto& mixer = r.s.world().system<AudioSystem>()->silentMixer();
    int sounds = 0;
    for (auto& v : mixer.voices()) sounds += v.clipName == "checkpoint";
    EXPECT_EQ(sounds, 1);
}

TEST(Pickups, ACubeThatIsAlreadyTakenIsNeverPickedUpAgain) {
    // A cube tagged as taken lies in the lane; the stack's own cubes overlap the pickup all run.
    TrackRun r("respawn", json::array({{{"template", "box"}, {"name", "Taken"}, {"tag", "Respawn"}, {"position", {0, 0.5, 8}}}}));
    GameObject* taken = r.s.world().find("Taken");
    ASSERT_NE(taken, nullptr);
    r.s.seconds(3);
    PlayerController* p = r.s.player();
    EXPECT_EQ(p->CurrentStackNum, 1);
    EXPECT_EQ(p->BoxList.size(), 1u);
    EXPECT_NE(taken->transform().parent(), &p->Graphics->transform());
}

TEST(Pickups, TheCharacterReachingTheProgressEndFillsTheProgressBar) {
    TrackRun r("progress", json::array({{{"template", "track/progress_end"}, {"name", "End"}, {"position", {0, 0, 8}}}}));
    UIManager* ui = UIManager::Instance.get();
    ASSERT_TRUE(ui && ui->LevelProgressBar);
    r.s.seconds(0.5);
    EXPECT_LT(ui->LevelProgressBar->fillAmount(), 1.0f);
    r.s.seconds(2.5);
    EXPECT_EQ(ui->LevelProgressBar->fillAmount(), 1.0f);
}

// The test track as docs/test-track-run.json steers it, from its first gems to the win panel:
// once the pools are warm, no frame allocates, whatever happens in it (pickups switching objects
// off, pooled bursts and flying icons switching on, turns starting routines, the magnet's pull
// volume joining the simulation, the win panel opening). The track is played once before:
// routine frames are recycled across the process, and the first routine of a size makes one.
// Bullet's own allocations (a collider joining builds its shape) are not in the program's count.
TEST(Pickups, NoFrameOfTheTestTrackAllocatesOnceThePoolsAreWarm) {
    const std::string scene = std::string(SR_CONTENT_DIR) + "/scenes/test_track.json";
    std::ifstream f(std::string(SR_CONTENT_DIR) + "/../docs/test-track-run.json");
    const json steering = json::parse(f);
    {
        Scenario warm(scene, steering, "alloc_warm");
        warm.seconds(8);
    }
    Scenario s(scene, steering, "alloc_run");
    s.seconds(1.0);
    PlayerController* p = s.player();
    UIManager* ui = UIManager::Instance.get();
    ASSERT_TRUE(p && ui);
    Pool* bursts = Pool::entryFor(p->GemCollectPS.proto());
    Pool* icons = Pool::entryFor(ui->GemProto.proto());
    ASSERT_TRUE(bursts && icons) << "both pools are made when the level starts";
    const int burstsMade = bursts->created(), iconsMade = icons->created();
    int burstsInUse = 0, iconsInUse = 0, allocatingFrames = 0;
    uint64_t worst = 0;
    double worstAt = 0.0;
    // Until the run has ended and the win panel is up.
    for (int after = 0; after < 12 && s.world().clock().time < 40.0; after += p->IsDead) {
        const uint64_t before = app::allocationCount();
        s.frames(1);
        const uint64_t n = app::allocationCount() - before;
        if (n > 0) ++allocatingFrames;
        if (n > worst) worst = n, worstAt = s.world().clock().time;
        burstsInUse = std::max(burstsInUse, bursts->created() - bursts->available());
        iconsInUse = std::max(iconsInUse, icons->created() - icons->available());
    }
    EXPECT_EQ(allocatingFrames, 0) << "worst: " << worst << " allocations in the frame at " << worstAt << " s";
    // The frames measured had all of it in them.
    const json r = s.report();
    EXPECT_EQ(r["outcome"], "win");
    EXPECT_EQ(r["gems"], 11);
    EXPECT_EQ(r["turns"], 2);
    EXPECT_GT(burstsInUse, 1);
    EXPECT_GT(iconsInUse, 1);
    EXPECT_EQ(bursts->created(), burstsMade) << "the pools never grew";
    EXPECT_EQ(icons->created(), iconsMade);
}

}  // namespace
}  // namespace sr::test
