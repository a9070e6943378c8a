// The way from one level to the next as the player plays it: the boot scene, the start screen,
// the win and lose panels and their controls, pressed as a player presses them, through the
// headless runner on a fresh data folder each.

#include <chrono>

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/prefs/date_text.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/scene_settings.h"
#include "engine/render/trail.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/effects/gem_ui.h"
#include "game/levels/game_manager.h"
#include "game/services/service_sdks.h"
#include "platform/sdk/house_ad_network.h"
#include "game/levels/joystick_guide.h"
#include "game/levels/level_progress_circle.h"
#include "game/levels/player_prefs.h"
#include "game/ui/ui_manager.h"
#include "game/ui/win_panel.h"
#include "harness.h"

namespace sr::test {
namespace {

using nlohmann::json;

// Boots, waits for the level scene and taps the start screen.
void bootAndStart(Scenario& s) {
    // The boot scene waits one second. The other 0.2 s leave time for the level scene to load and
    // show its start panel.
    s.seconds(1.2);
    // A failed assertion here returns from this helper only. The calling test runs on, so later
    // failures may be results of this one.
    ASSERT_EQ(s.report()["panel"], "start");
    press(s, "StartMenu");
    ASSERT_EQ(s.report()["panel"], "game");
}

void giveGems(Scenario& s, int n) {
    UIManager* ui = UIManager::Instance.get();
    ASSERT_NE(ui, nullptr);
    ASSERT_NE(s.player(), nullptr);
    // Picked up on the track: each flies to the wallet and counts when it lands.
    for (int i = 0; i < n; ++i) ui->CollectGem(s.player()->transform().position() + glm::vec3(0, 1, 2));
    // Longer than an icon's flight, so every gem has been credited when this returns.
    s.seconds(1.2);
}

TEST(LevelFlow, BootToLevelOneWinNextLevelTwoWithTheLevelAndWalletSaved) {
    Scenario s("#0");
    // Stored after the Scenario has started the app on its fresh data folder, and before the level
    // scene's HUD reads the wallet.
    PlayerPrefs::setInt("Gem", 100);
    EXPECT_EQ(s.report()["scene_index"], 0);
    s.seconds(0.9);
    EXPECT_EQ(s.report()["scene_index"], 0) << "the boot scene waits a second";
    bootAndStart(s);
    EXPECT_EQ(s.report()["scene_index"], 1);
    EXPECT_EQ(s.report()["level"], 1);
    EXPECT_EQ(hud("LevelBar/Level/LevelNum")->getComponent<Text>()->text, "1");
    giveGems(s, 7);
    EXPECT_EQ(s.report()["wallet"], 107);
    // The wallet and the round are counted apart: the 7 gems are already in the 107, and are also
    // kept as the run's own total for the multiplier.
    EXPECT_EQ(s.report()["round_gems"], 7);

    s.world().input().keyDown("space");  // the development shortcut wins at once
    s.frames(1);
    s.world().input().keyUp("space");
    ASSERT_EQ(s.report()["outcome"], "win");
    // With the frame above this makes 28 frames, about 0.47 s. The next wait brings it to 34,
    // about 0.57 s, so the two checks stand on either side of the half second.
    s.seconds(0.45);
    EXPECT_EQ(s.report()["panel"], "game") << "the win panel waits half a second";
    s.seconds(0.1);
    ASSERT_EQ(s.report()["panel"], "win");
    EXPECT_FALSE(hud("LevelBar")->activeSelf()) << "the level bar goes with the run";
    // Gives the earned count time to run up to its final figure.
    s.seconds(1.0);
    auto* mult = hud("WinPanel/Card/Multiplier")->getComponent<Text>();
    auto* earned = hud("WinPanel/Card/Earned/Count")->getComponent<Text>();
    const int m = s.report()["multiplier"].get<int>();
    EXPECT_EQ(mult->text, std::to_string(m) + " X");
    EXPECT_EQ(earned->text, std::to_string(7 * m)) << "the run's gems have counted up to their total";
    EXPECT_FALSE(hud("WinPanel/Card/Buttons/PrizeBtn")->activeSelf());

    press(s, "WinPanel/Card/Buttons/NextBtn");
    s.frames(1);
    EXPECT_EQ(s.report()["scene_index"], 2);
    EXPECT_EQ(s.report()["level"], 2);
    EXPECT_EQ(s.report()["panel"], "start");
    EXPECT_EQ(PlayerPrefs::getInt("CurrentLevel", 0), 2);
    // The 107 already include the gems as they were picked up, and the multiplied total is added
    // on top. With a multiplier of 2 that makes 107 + 14 = 121.
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 107 + 7 * m);
    EXPECT_EQ(s.report()["wallet"], 107 + 7 * m) << "the new HUD starts from the saved wallet";
    EXPECT_EQ(hud("LevelBar/Level/LevelNum")->getComponent<Text>()->text, "2");
    EXPECT_EQ(hud("Wallet/Count")->getComponent<Text>()->text, std::to_string(107 + 7 * m));
    EXPECT_FALSE(PlayerPrefs::hasKey("SelectedSeed")) << "the generated scene is reached without a new seed";
}

TEST(LevelFlow, ADeathShowsTheLosePanelAndRestartReplaysTheLevelWithTheRunsGemsSaved) {
    Scenario s("#0");
    PlayerPrefs::setInt("Gem", 100);
    bootAndStart(s);
    giveGems(s, 7);
    // One cube, straight ahead: the first wall takes it.
    for (int f = 0; f < 300 && s.report()["outcome"] == "running"; ++f) s.frames(1);
    ASSERT_EQ(s.report()["outcome"], "death");
    // 57 frames, just short of the second. The six frames below carry it to 63, just past it.
    s.seconds(0.95);
    EXPECT_EQ(s.report()["panel"], "game") << "the lose panel waits a second";
    s.seconds(0.1);
    ASSERT_EQ(s.report()["panel"], "lose");
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 100) << "nothing is saved before a way out is chosen";

    press(s, "LosePanel/Card/Buttons/RetryBtn");
    s.frames(1);
    EXPECT_EQ(s.report()["scene_index"], 1);
    EXPECT_EQ(s.report()["level"], 1);
    EXPECT_EQ(s.report()["panel"], "start");
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 114) << "107 live plus the run's 7";
    EXPECT_EQ(s.report()["wallet"], 114);
    // The default is 1, so this holds whether the key was never written or was written as level 1.
    EXPECT_EQ(PlayerPrefs::getInt("CurrentLevel", 1), 1);
}

TEST(LevelFlow, ASkipWithNoAdReadyChangesNothing) {
    // The explicit name only sets the data folder. With fill=0 no ad becomes ready, so the skip
    // has nothing to show.
    Scenario s("#0", json::array(), "skip_no_ad", {"fill=0"});
    bootAndStart(s);
    // Long enough for the unsteered run to hit a wall and for the lose panel's one-second wait to
    // pass.
    s.seconds(4.2);
    ASSERT_EQ(s.report()["panel"], "lose");
    press(s, "LosePanel/Card/Buttons/SkipBtn");
    s.seconds(0.5);
    EXPECT_EQ(s.report()["scene_index"], 1);
    EXPECT_EQ(s.report()["panel"], "lose");
    // Testing for the key is stricter than reading its value: a wallet saved as 0 would look like
    // an absent one through getInt.
    EXPECT_FALSE(PlayerPrefs::hasKey("Gem"));
}

TEST(LevelFlow, WinningLevelFifteenOffersThePrizeInsteadOfTheNextLevel) {
    Scenario s("#0");
    // The level must be stored before the boot scene's wait is over, because that scene chooses
    // what to load from it.
    PlayerPrefs::setInt("CurrentLevel", 15);
    PlayerPrefs::setInt("Gem", 100);
    bootAndStart(s);
    const int last = s.report()["scene_count"].get<int>() - 1;
    ASSERT_LT(last, 15) << "level 15 is played in the generated scene";
    EXPECT_EQ(s.report()["scene_index"], last);
    EXPECT_EQ(s.report()["level"], 15);
    giveGems(s, 7);
    // The win is called directly, so the test does not depend on the layout of the generated
    // track.
    s.player()->Win();
    s.seconds(1.5);
    ASSERT_EQ(s.report()["panel"], "win");
    EXPECT_TRUE(hud("WinPanel/Card/Buttons/PrizeBtn")->activeSelf());
    EXPECT_FALSE(hud("WinPanel/Card/Buttons/NextBtn")->activeSelf());
    const int m = s.player()->lastMultiplier();

    press(s, "WinPanel/Card/Buttons/PrizeBtn");
    EXPECT_EQ(s.report()["panel"], "prize");
    EXPECT_EQ(s.report()["wallet"], 107 + 7 * m) << "the run's gems join the live wallet when the panel opens";
    // Only the live wallet has grown. The stored one keeps its old value until the prize panel is
    // closed.
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 100);
    // Three boxes open one at a time; six icons each fly to the wallet and credit a sixth.
    int credited = 0;
    for (int b = 0; b < 3; ++b) {
        press(s, "PrizePanel/Card/Boxes/Box" + std::to_string(b));
        // The amount is read half a second after the press, once the box has opened. The check for
        // empty text comes before stoi, which throws on an empty string.
        s.seconds(0.5);
        const std::string shown = hud("PrizePanel/Card/Boxes/Box" + std::to_string(b) + "/Amount")
                                      ->getComponent<Text>()->text;
        ASSERT_FALSE(shown.empty()) << "box " << b << " shows its prize once open";
        const int prize = std::stoi(shown);
        EXPECT_TRUE(prize == 25 || prize == 50 || prize == 75 || prize == 100) << prize;
        // Each icon carries a whole sixth and the remainder is dropped. A prize of 25 gives 6 × 4
        // = 24, 50 gives 48, 75 gives 72 and 100 gives 96.
        credited += prize / 6 * 6;
    }
    EXPECT_FALSE(hud("PrizePanel/Card/Buttons")->activeSelf()) << "the finish control waits 2.5 s";
    s.seconds(2.5);
    EXPECT_EQ(s.report()["wallet"], 107 + 7 * m + credited) << "every icon has landed";
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 100) << "not saved until the panel closes";
    press(s, "PrizePanel/Card/Buttons/CloseBtn");
    s.frames(1);
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 107 + 7 * m + credited);
    EXPECT_EQ(s.report()["level"], 16);
    EXPECT_EQ(s.report()["scene_index"], last);
    // The default of -1 lies outside the valid range 0 to 499, so a seed that was never stored
    // fails the next check.
    const int seed = PlayerPrefs::getInt("SelectedSeed", -1);
    EXPECT_GE(seed, 0) << "a level past the scene list stores a new seed";
    EXPECT_LT(seed, 500);
}

// Runs into the first wall and waits for the lose panel.
void loseTheRun(Scenario& s) {
    // Bounded at 600 frames, ten seconds, so a run that never ends fails the assertion below
    // instead of hanging the test.
    for (int f = 0; f < 600 && s.report()["panel"] != "lose"; ++f) s.frames(1);
    ASSERT_EQ(s.report()["panel"], "lose");
}

TEST(LevelFlow, ASkipWatchedToTheEndSavesTheRunsGemsAndLoadsTheNextLevel) {
    Scenario s("#0", json::array(), "skip_watched", {"fill=1;latency=0.1;reward_time=1"});
    PlayerPrefs::setInt("Gem", 100);
    bootAndStart(s);
    giveGems(s, 7);
    loseTheRun(s);
    press(s, "LosePanel/Card/Buttons/SkipBtn");
    EXPECT_TRUE(s.ads()->adOnScreen());
    // Stops as soon as the scene changes, within five seconds, so the test does not depend on the
    // exact moment the ad closes.
    for (int f = 0; f < 300 && s.report()["scene_index"] == 1; ++f) s.frames(1);
    EXPECT_EQ(s.ads()->stats().rewards, 1);
    EXPECT_EQ(s.report()["level"], 2);
    EXPECT_EQ(s.report()["scene_index"], 2);
    // The lose path adds the run's gems once, without a multiplier: 100 + 7 picked up, + 7 again
    // on leaving.
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 114) << "107 live plus the run's 7";
    EXPECT_EQ(PlayerPrefs::getInt("CurrentLevel", 0), 2);
}

TEST(LevelFlow, ASkipClosedBeforeItsRewardChangesNothing) {
    // The ad is watched for 0.5 s and its reward comes at 3 s, so it closes before the reward is
    // earned.
    Scenario s("#0", json::array(), "skip_closed", {"fill=1;latency=0.1;reward_time=3;watch=0.5"});
    bootAndStart(s);
    giveGems(s, 2);
    loseTheRun(s);
    press(s, "LosePanel/Card/Buttons/SkipBtn");
    EXPECT_TRUE(s.ads()->adOnScreen());
    s.seconds(2.0);
    EXPECT_FALSE(s.ads()->adOnScreen());
    EXPECT_EQ(s.ads()->stats().rewards, 0);
    EXPECT_EQ(s.report()["scene_index"], 1);
    EXPECT_EQ(s.report()["panel"], "lose");
    // Two gems were picked up, but they are in the live wallet only, and the failed skip leaves
    // the store without a wallet.
    EXPECT_FALSE(PlayerPrefs::hasKey("Gem"));
}

TEST(LevelFlow, AWinShowsALoadedInterstitialAndTheWinPanelStillOpensHalfASecondLater) {
    Scenario s("#0", json::array(), "win_interstitial", {"fill=1;latency=0.1;reward_time=1"});
    // The run does not begin until the tap, so four seconds can pass on the start screen without a
    // death.
    s.seconds(4.0);  // the loader has visited every zone
    press(s, "StartMenu");
    ASSERT_EQ(s.report()["outcome"], "running");
    // Ads may have been shown before this point, so the test compares with this count and not with
    // a fixed number.
    const int shows = s.ads()->stats().shows;
    s.player()->Win();
    s.frames(2);
    EXPECT_EQ(s.ads()->stats().shows, shows + 1) << "\"WinForceAD\"";
    // With the two frames above this makes 32 frames, just over the half second: the ad must not
    // hold up the panel.
    s.seconds(0.5);
    EXPECT_EQ(s.report()["panel"], "win");
}

// Counts the attribution events the game sends.
class RecordingAttribution : public AttributionSdk {
public:
    std::vector<std::string> tokens;
    void start(const Config&) override {}
    void newEvent(const std::string& token) override { tokens.push_back(token); }
};

TEST(LevelFlow, WinningLevelFourSendsTheLevelFiveMilestoneAndLevelFiveSendsNone) {
    for (int level : {4, 5}) {
        // A scenario of its own for each level, with its own folder, so the second pass does not
        // see what the first one saved.
        Scenario s("#0", json::array(), "milestone" + std::to_string(level));
        PlayerPrefs::setInt("CurrentLevel", level);
        s.seconds(1.2);
        ASSERT_NE(GameManager::Instance.get(), nullptr);
        RecordingAttribution recorder;
        // A copy of the current set with only the attribution service exchanged, so the other
        // services go on as before.
        ServiceSdks sdks = ServiceSdks::current();
        const ServiceSdks* before = &ServiceSdks::current();
        sdks.attribution = &recorder;
        ServiceSdks::install(&sdks);
        GameManager::Instance->LoadNextLevel();
        // The recorder and the set are locals of this pass. The earlier set goes back before they
        // are destroyed, so that no service call can reach them afterwards.
        ServiceSdks::install(before);
        // Advancing from level 4 reaches level 5 and sends two events. Advancing from level 5
        // sends none, so the milestone is tied to the level reached.
        EXPECT_EQ(recorder.tokens.size(), level == 4 ? 2u : 0u) << "advancing from level " << level;
    }
}

TEST(LevelFlow, ALevelOfTheSecondBlockOfTwentyWearsTheSecondThemeAndTheControlsStepThroughThem) {
    Scenario s("#0");
    // Level 20 already wears the theme at index 1, so the second block begins at 20 and not at 21.
    PlayerPrefs::setInt("CurrentLevel", 20);
    s.seconds(1.2);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    auto* sky = s.world().findObjectOfType<SceneSettings>();
    ASSERT_NE(sky, nullptr);
    ASSERT_EQ(gm->Skyboxes.size(), 3u);
    EXPECT_EQ(sky->skyMaterial, gm->Skyboxes[1]);
    for (auto& m : gm->GroundMat) EXPECT_EQ(m->mainTexture(), gm->GroundTexture[1]);
    UIManager::Instance->NextSkyboxColor();
    UIManager::Instance->NextSkyboxColor();
    // From index 1 the two steps go to 2 and then back to 0, as there are three skyboxes.
    EXPECT_EQ(sky->skyMaterial, gm->Skyboxes[0]) << "wraps around";
    // The ground keeps its own index. It steps from 1 to 2, unmoved by the two skybox steps before
    // it.
    UIManager::Instance->NextGColor();
    for (auto& m : gm->GroundMat) EXPECT_EQ(m->mainTexture(), gm->GroundTexture[2]);
}

TEST(LevelFlow, ASkinGoesOnEveryCubeAndTheTrailAtOnce) {
    Scenario s("#0");
    s.seconds(1.2);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    auto skin = std::make_shared<Material>();
    skin->setMainTexture(gm->GroundTexture[2]);
    skin->setColor("_SColor", glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    // The skin's texture and colour are written into the one cube material, which stays the same
    // object. Renderers that already hold it change at once, without being visited.
    gm->SetCubeTexture(skin.get(), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(gm->CubesMat->mainTexture(), gm->GroundTexture[2]);
    EXPECT_EQ(gm->CubesMat->getColor("_SColor"), glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
    for (GameObject* box : {s.player()->BoxList[0].get()}) {
        auto* r = box->getComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->material.get(), gm->CubesMat.get()) << "the stack shares the one cube material";
    }
    EXPECT_EQ(glm::vec4(s.player()->Trail->startColor), glm::vec4(1, 0, 0, 1));
    // Put the shipped skin back: the material outlives the scene.
    gm->SetCubeTexture(gm->CubesMatetrailPresets[0].get(), gm->TrailColor[0]);
}

// The wallet is the amount expected on screen at the level start, for a player who had no gems
// stored.
struct AwayCase {
    const char* name;
    std::string lastPlay;  // empty: 2.5 hours ago
    int wallet;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }
};

class AwayTime : public ::testing::TestWithParam<AwayCase> {};

TEST_P(AwayTime, TheLevelStartGrantsTheGemsOfTheHoursSinceTheLastQuit) {
    const AwayCase& c = GetParam();
    Scenario s("#0", json::array(), c.name);
    const std::string text =
        c.lastPlay.empty() ? formatLocalDateTime(localNow() - std::chrono::seconds(9000)) : c.lastPlay;
    // Written during the boot scene's wait, so it is in place when the level scene starts and
    // works out the reward.
    PlayerPrefs::setString("LastPlay", text);
    s.seconds(1.2);
    ASSERT_EQ(s.report()["scene_index"], 1);
    EXPECT_EQ(s.report()["wallet"], c.wallet);
    EXPECT_EQ(s.report()["panel"], "start") << "the level plays on";
    // A missing key also reads as 0 here. The gems are granted to the live wallet and the store
    // has not been touched.
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 0) << "the reward waits for the wallet's next save";
}

// 9000 seconds are 2.5 hours and give 25 gems, so the rate is ten an hour and part hours count.
// Text that can't be read as a date grants nothing, and the level still starts.
INSTANTIATE_TEST_SUITE_P(LevelFlow, AwayTime,
                         ::testing::Values(AwayCase{"two_and_a_half_hours", "", 25},
                                           AwayCase{"text_that_does_not_parse", "yesterday-ish", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelFlow, QuittingRecordsTheTimeForTheNextStart) {
    Scenario s("#0");
    s.seconds(1.2);
    // The quit handler is called directly while the scenario is still alive, so the stored time
    // can be read back before the data folder is removed.
    s.world().appQuit();
    auto t = parseLocalDateTime(PlayerPrefs::getString("LastPlay"));
    ASSERT_TRUE(t);
    // The tolerance covers the time between the two clock readings and any fraction of a second
    // lost in the text.
    EXPECT_LE(std::chrono::abs(localNow() - *t), std::chrono::seconds(2));
}

struct BootCase {
    const char* name;
    int stored;  // 0: none stored
    int scene;  // -1: the last scene of the list
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const BootCase& c, std::ostream* os) { *os << c.name; }
};

class Boot : public ::testing::TestWithParam<BootCase> {};

TEST_P(Boot, LoadsTheSceneOfTheSavedLevel) {
    const BootCase& c = GetParam();
    Scenario s("#0", json::array(), c.name);
    // Only 0 leaves the key unset. The damaged value of -3 is not zero, so it is stored like the
    // others.
    if (c.stored) PlayerPrefs::setInt("CurrentLevel", c.stored);
    s.seconds(1.1);
    const int last = s.report()["scene_count"].get<int>() - 1;
    // The length of the scene list is known only at run time, so -1 in a case is turned into the
    // last index here.
    EXPECT_EQ(s.report()["scene_index"], c.scene < 0 ? last : c.scene);
    // The fresh and damaged saves have no valid stored level to compare with, so only their scene
    // is checked.
    if (c.stored > 0) {
        EXPECT_EQ(s.report()["level"], c.stored);
    }
}

INSTANTIATE_TEST_SUITE_P(LevelFlow, Boot,
                         ::testing::Values(BootCase{"fresh_save", 0, 1}, BootCase{"level_one", 1, 1},
                                           BootCase{"level_two", 2, 2},
                                           BootCase{"beyond_the_last_scene", 57, -1},
                                           BootCase{"damaged_below_one", -3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LevelFlow, TheCircularBadgeKeepsOneInstanceAcrossScenes) {
    Scenario s("#0");
    s.frames(1);
    // Taken in the boot scene, so the comparison after the load shows that this very object was
    // carried over and not replaced by a new one.
    Handle<LevelProgress_Circle> circle = LevelProgress_Circle::instance;
    ASSERT_TRUE(circle);
    s.seconds(1.2);
    ASSERT_EQ(s.report()["scene_index"], 1);
    EXPECT_EQ(LevelProgress_Circle::instance.get(), circle.get()) << "it survived the load";
    // The badge shows the given level and the one after it, and its ring starts again from empty.
    circle->RefreshAll(12);
    EXPECT_EQ(circle->num1_text->text, "12");
    EXPECT_EQ(circle->num2_text->text, "13");
    EXPECT_FLOAT_EQ(circle->fillImage->fillAmount(), 0.0f);
    // The fill covers a tenth of the remaining distance each frame: 0 + 0.1 × 1 = 0.1, then 0.1 +
    // 0.1 × 0.9 = 0.19.
    circle->Fill_Change(1.0f);
    s.frames(1);
    EXPECT_NEAR(circle->fillImage->fillAmount(), 0.1f, 1e-6f);
    s.frames(1);
    EXPECT_NEAR(circle->fillImage->fillAmount(), 0.19f, 1e-6f);
    // With the test switch on, the argument is ignored: RefreshAll(40) shows 3 and 4, from
    // testLevel.
    circle->isTestNum = true;
    circle->testLevel = 3;
    circle->RefreshAll(40);
    EXPECT_EQ(circle->num1_text->text, "3");
    EXPECT_EQ(circle->num2_text->text, "4");
}

TEST(Hud, TheProgressBarFillsAsThePlayerNearsTheFinishAndCompletesAtTheEndMarker) {
    Scenario s("#1", tap(0.1));
    s.seconds(2.0);
    UIManager* ui = UIManager::Instance.get();
    ASSERT_NE(ui, nullptr);
    ASSERT_TRUE(ui->FinishStep) << "the level manager handed over \"FnishSteps\"";
    // Two seconds into the level the bar must have left zero but still be far from full. The
    // bounds are wide so that small changes of speed or track length don't break the test.
    const float fill = ui->LevelProgressBar->fillAmount();
    EXPECT_GT(fill, 0.05f);
    EXPECT_LT(fill, 0.3f);
    EXPECT_FLOAT_EQ(ui->Pointer->anchorMin.x, fill);
    ui->FinishProgressBar();
    EXPECT_FLOAT_EQ(ui->LevelProgressBar->fillAmount(), 1.0f);
    EXPECT_FLOAT_EQ(ui->Pointer->anchorMax.x, 1.0f);
    // A bar still following the player would drop back to the real progress within these frames.
    s.frames(5);
    EXPECT_FLOAT_EQ(ui->LevelProgressBar->fillAmount(), 1.0f) << "no finish step: the bar stays full";
}

TEST(Hud, TheWalletKeepsItsLiveAndSavedFormsApartUntilASavePoint) {
    Scenario s("#0");
    PlayerPrefs::setInt("Gem", 100);
    s.seconds(1.1);
    UIManager* ui = UIManager::Instance.get();
    ASSERT_NE(ui, nullptr);
    // The second argument also counts the gems towards the round, which is why the multiplier
    // below has 7 to work on.
    ui->AddGem(7, true);
    EXPECT_EQ(ui->currentGemNum(), 107);
    EXPECT_EQ(UIManager::GemNum(), 100) << "gains are live only";
    // The multiplier is applied to the stored round total itself, 7 × 3 = 21, so calling it twice
    // would multiply twice.
    ui->SetMutliplier(3);
    EXPECT_EQ(ui->RoundCollectedGems, 21);
    EXPECT_EQ(ui->Multiplier_txt->text, "3 X");
    EXPECT_EQ(ui->CollectedGemNum_txt->text, "21");
    // 107 - 58 = 49, one short of the price. The refused purchase must change neither the live
    // wallet nor the saved one.
    ui->AddGem(-58, false);
    EXPECT_FALSE(ui->UseGem(50)) << "49 is not enough";
    EXPECT_EQ(ui->currentGemNum(), 49);
    EXPECT_EQ(UIManager::GemNum(), 100);
    // Brings the wallet to exactly 50, to show that a price equal to the balance is accepted.
    ui->AddGem(1, false);
    EXPECT_TRUE(ui->UseGem(50));
    EXPECT_EQ(ui->currentGemNum(), 0);
    // The whole live balance replaces the stored 100. The price is not taken from the stored
    // amount, which would have left 50.
    EXPECT_EQ(UIManager::GemNum(), 0) << "a spending is saved at once";
    EXPECT_EQ(ui->GemNum_txt->text, "0");
}

TEST(Hud, ASecondTouchOfTheStartScreenDoesNothing) {
    Scenario s("#1", tap(0.1));
    s.seconds(0.5);
    ASSERT_TRUE(UIManager::Instance->hasStartedGames());
    // A value that a start would not be expected to set. If the second touch ran the start again
    // and reset the speed, it would be lost.
    s.player()->SpeedMultiplier = 1.3f;
    UIManager::Instance->OnScreenTouch();
    EXPECT_FLOAT_EQ(s.player()->SpeedMultiplier, 1.3f);
}

TEST(GemFly, AnIconArrivesOnceOnTheFirstFrameAfterItsMoveTimeAndGoesBackToItsPool) {
    Scenario s("#1");
    s.frames(1);
    UIManager* ui = UIManager::Instance.get();
    ASSERT_NE(ui, nullptr);
    int arrived = 0;
    Gem_UI* gem = Gem_UI::Create(ui->GemProto, ui->transform(), {-100, -200, 0}, {300, 800, 0}, 3,
                                 [&](int amount, bool toRound) {
                                     EXPECT_EQ(amount, 3);
                                     EXPECT_TRUE(toRound);
                                     ++arrived;
                                 });
    ASSERT_NE(gem, nullptr);
    gem->MoveTime = 1.0f;
    // Unclamped, the weight of -0.5 would put x at -100 - 0.5 × 400 = -300, and 1.6 would put it
    // at 540. The bounds in the loop, -100 and 300, hold only if the weight is kept between 0 and
    // 1.
    gem->MoveCurve = AnimationCurve::piecewiseLinear({{0, -0.5f}, {0.5f, 1.6f}, {1, 1}});  // dips and overshoots
    float before = 0.0f;
    // A move of one second takes about 60 frames. The limit of 70 ends the loop if the icon never
    // arrives.
    for (int f = 0; f < 70 && !arrived; ++f) {
        // Holds the icon's time before the frame that may deliver it. After the loop it shows that
        // the previous frame had not yet reached the move time.
        before = gem->time;
        s.frames(1);
        const glm::vec3 p = gem->transform().localPosition();
        EXPECT_GE(p.x, -100.0f - 1e-3f);
        EXPECT_LE(p.x, 300.0f + 1e-3f) << "the weight is clamped";
    }
    ASSERT_EQ(arrived, 1);
    EXPECT_LT(before, 1.0f) << "not a frame late";
    EXPECT_GE(gem->time, 1.0f) << "not before a second has passed";
    EXPECT_EQ(gem->transform().localPosition(), glm::vec3(300, 800, 0)) << "it lands on the end of the curve";
    EXPECT_FALSE(gem->gameObject().activeSelf()) << "back in its pool";
    s.frames(5);
    EXPECT_EQ(arrived, 1);
    // Spoils the scale on purpose, so the check after reuse shows that Create resets it.
    gem->transform().setLocalScale(glm::vec3(3.0f));
    // The pool hands out oldest first: the icon comes back after the others waiting before it.
    Gem_UI* again = nullptr;
    // Each pass takes one icon out of the pool without giving it back. One pass more than the
    // number of icons created is enough to reach this one.
    for (int i = 0; i <= ui->GemProto.pool()->created() && again != gem; ++i)
        again = Gem_UI::Create(ui->GemProto, ui->transform(), {10, 20, 0}, {0, 0, 0}, 1, [](int, bool) {});
    ASSERT_EQ(again, gem) << "the pool hands the same icon out again";
    EXPECT_EQ(again->transform().localScale(), glm::vec3(1.0f));
    EXPECT_EQ(again->transform().localPosition(), glm::vec3(10, 20, 0));
    // The clock must start again from zero, or a reused icon would arrive on its first frame.
    EXPECT_EQ(again->time, 0.0f);
}

TEST(TouchPadGuide, TheDragSinceThePressIsScaledByTheScreenWidth) {
    Scenario s("#1", tap(0.1));
    s.seconds(0.5);
    auto* guide = hud("GameMenu/TouchArea")->getComponent<JoyStickGuide>();
    ASSERT_NE(guide, nullptr);
    // The press and each move get a frame of their own, because the guide reads the pointer once
    // per frame and would miss a position that was overwritten before it ran.
    s.world().input().pointerDown({200, 600});
    s.frames(1);
    s.world().input().pointerMove({470, 600});
    s.frames(1);
    s.world().input().pointerMove({740, 600});
    s.frames(1);
    EXPECT_EQ(guide->mousePos_start, glm::vec3(200, 600, 0));
    // This is the step since the last frame, 740 - 470 = 270, and not the whole drag of 540 from
    // the press.
    EXPECT_EQ(guide->mousePos_distance, glm::vec3(270, 0, 0));
    const glm::vec3 v = guide->MouseMove_Length();
    // The drag since the press is 540 pixels, half of the 1080-pixel width, and comes out as 1.5:
    // a drag across the full screen would give 3.
    EXPECT_NEAR(v.x, 1.5f, 1e-5f);
    EXPECT_EQ(v.y, 0.0f);
    // The pad is placed relative to the screen's centre, (540, 960), so the pointer at (740, 600)
    // puts it at (200, -360).
    EXPECT_EQ(guide->mousePad_current->transform().localPosition(), glm::vec3(740 - 540, 600 - 960, 0));
    s.world().input().pointerUp({740, 600});
    s.frames(1);
    // The last position is kept after the release and not set back to zero.
    EXPECT_EQ(guide->mousePos_current, glm::vec3(740, 600, 0)) << "the pads stay where they were";
}

}  // namespace
}  // namespace sr::test
