// The two upgrades on the start screen, bought as a player buys them (with gems, or with a
// rewarded ad when the wallet is short), through the headless runner on a fresh data folder.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/levels/player_prefs.h"
#include "game/ui/ui_manager.h"
#include "game/ui/upgrade.h"
#include "harness.h"

namespace sr::test {
namespace {

// Works the two upgrade cards of the start screen and reads each result back from several sides:
// the labels and active buttons, the values saved in PlayerPrefs, and the scenario's report. Where
// a test needs a wallet or level, it saves them right after making the Scenario and before any
// time passes, so the start screen comes up with them in place. A press then either charges gems,
// opens an ad or does nothing. The parameterised test at the end repeats the gem path at chosen
// levels of both price lists.
const std::string kCube = "StartMenu/Upgrades/CubeCard";
const std::string kGem = "StartMenu/Upgrades/GemCard";

TEST(Upgrades, AFirstLaunchWritesBothLevelsAsZeroAndOffersTheAdWhenTheWalletIsEmpty) {
    Scenario s("#0");
    s.seconds(1.2);
    ASSERT_EQ(s.report()["panel"], "start");
    // The fallback of -1 tells a level saved as zero from a key that was never written.
    EXPECT_EQ(PlayerPrefs::getInt("CubeUP", -1), 0);
    EXPECT_EQ(PlayerPrefs::getInt("GemUp", -1), 0);
    for (const auto& u : {kCube, kGem}) {
        // The label counts from one while the saved level counts from zero, so a saved 0 reads "x
        // 1".
        EXPECT_EQ(label(u + "/Level"), "x 1");
        EXPECT_FALSE(hud(u + "/GemBtn")->activeSelf()) << u;
        EXPECT_TRUE(hud(u + "/AdBtn")->activeSelf()) << u;
    }
    EXPECT_EQ(s.report()["stack"], 1);
}

TEST(Upgrades, ACubeBoughtWithGemsCostsItsPriceAddsACubeAndBothSurviveARestart) {
    Scenario s("#0");
    PlayerPrefs::setInt("Gem", 150);
    s.seconds(1.2);
    ASSERT_TRUE(hud(kCube + "/GemBtn")->activeSelf());
    // The price is read off the button, so the sums below hold for any price up to 150. At 100,
    // for example, 50 gems are left.
    const int price = std::stoi(label(kCube + "/GemBtn/Price"));
    ASSERT_LE(price, 150);
    press(s, kCube + "/GemBtn");
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 150 - price) << "the wallet falls by the price, saved";
    EXPECT_EQ(s.report()["wallet"], 150 - price);
    EXPECT_EQ(PlayerPrefs::getInt("CubeUP", 0), 1);
    EXPECT_EQ(label(kCube + "/Level"), "x 2");
    EXPECT_EQ(s.report()["stack"], 2) << "the stack on the track gets its cube at once";
    EXPECT_EQ(s.report()["panel"], "start") << "the press is the upgrade's, not the start screen's";

    // After the restart the same figures must come back from what was saved.
    s.restart();
    s.seconds(1.2);
    ASSERT_EQ(s.report()["panel"], "start");
    EXPECT_EQ(s.report()["wallet"], 150 - price);
    EXPECT_EQ(s.report()["stack"], 2) << "the next level starts with one more cube";
    EXPECT_EQ(label(kCube + "/Level"), "x 2");
    EXPECT_EQ(CubeUpgrade::currentLevel(), 2);
}

TEST(Upgrades, ShortOfGemsAWatchedAdUpgradesAndAnAdClosedEarlyDoesNot) {
    {
        // The reward is due after one second, well inside the two seconds waited after the press.
        Scenario s("#0", nlohmann::json::array(), "upgrade_ad_watched", {"fill=1;latency=0.1;reward_time=1"});
        s.seconds(4.0);  // the loader has visited every zone
        ASSERT_TRUE(hud(kGem + "/AdBtn")->activeSelf());
        press(s, kGem + "/AdBtn");
        EXPECT_TRUE(s.ads()->adOnScreen());
        s.seconds(2.0);
        EXPECT_EQ(s.ads()->stats().rewards, 1);
        EXPECT_EQ(PlayerPrefs::getInt("GemUp", 0), 1);
        EXPECT_EQ(GemUpgrade::GemMultiplier(), 2);
        EXPECT_EQ(label(kGem + "/Level"), "x 2");
        // A missing key says more than a zero balance: the wallet was never written at all.
        EXPECT_FALSE(PlayerPrefs::hasKey("Gem")) << "no gems taken";
    }
    {
        // Here the ad is watched for 0.5 seconds but pays only after 3. The two seconds waited
        // below are enough for it to close and too few for a reward.
        Scenario s("#0", nlohmann::json::array(), "upgrade_ad_closed", {"fill=1;latency=0.1;reward_time=3;watch=0.5"});
        s.seconds(4.0);
        press(s, kCube + "/AdBtn");
        EXPECT_TRUE(s.ads()->adOnScreen());
        s.seconds(2.0);
        EXPECT_FALSE(s.ads()->adOnScreen());
        EXPECT_EQ(s.ads()->stats().rewards, 0);
        EXPECT_EQ(PlayerPrefs::getInt("CubeUP", -1), 0);
        EXPECT_EQ(s.report()["stack"], 1);
        EXPECT_EQ(label(kCube + "/Level"), "x 1");
    }
}

TEST(Upgrades, TheControlFollowsTheSavedWalletNotTheLiveOne) {
    Scenario s("#0");
    PlayerPrefs::setInt("Gem", 99);
    s.seconds(1.2);
    const int price = std::stoi(label(kCube + "/GemBtn/Price"));
    ASSERT_EQ(price, 100) << "the authored first price";
    EXPECT_TRUE(hud(kCube + "/AdBtn")->activeSelf()) << "one gem short";
    // The live wallet now holds 104, enough for the price of 100, while the saved one still holds
    // 99. The ad button stays because only the saved figure counts.
    UIManager::Instance->AddGem(5, false);  // live, not saved
    press(s, kCube + "/AdBtn");             // still the ad control; no ad loaded, nothing happens
    EXPECT_EQ(PlayerPrefs::getInt("CubeUP", -1), 0);
}

// The top of each price list, with a damaged save past it: "Max", no charge, no crash.
struct Top {
    // Also serves as the test's suffix and part of the scenario's name, so it must be unique and
    // hold only letters, digits and underscores.
    const char* name;
    bool cube;
    // The level stored before the start screen appears. It may lie outside the price list, as 40
    // and -3 do.
    int saved;
    bool offered;
    // Zero when nothing is offered, so the same subtraction checks the wallet in both cases.
    int price;
};
class UpgradeTop : public ::testing::TestWithParam<Top> {};

TEST_P(UpgradeTop, PriceAndOfferAtEachLevel) {
    const Top& c = GetParam();
    Scenario s("#0", nlohmann::json::array(), std::string("top_") + c.name);
    PlayerPrefs::setInt(c.cube ? "CubeUP" : "GemUp", c.saved);
    // A million gems covers the dearest price here, 13000, so being short of gems can't be the
    // reason an upgrade is refused.
    PlayerPrefs::setInt("Gem", 1000000);
    s.seconds(1.2);
    const std::string u = c.cube ? kCube : kGem;
    auto* up = hud(u)->getComponent<Upgrade>();
    ASSERT_NE(up, nullptr);
    EXPECT_EQ(up->canUpgrade(), c.offered);
    EXPECT_EQ(up->nextPrice(), c.price);
    EXPECT_TRUE(hud(u + "/GemBtn")->activeSelf());
    EXPECT_FALSE(hud(u + "/AdBtn")->activeSelf());
    EXPECT_EQ(label(u + "/GemBtn/Price"), c.offered ? std::to_string(c.price) : "Max");
    press(s, u + "/GemBtn");
    EXPECT_EQ(PlayerPrefs::getInt("Gem", 0), 1000000 - c.price);
    // From level 9 the cube card charges 13000, leaving 987000, and saves 10. From a saved 40 it
    // charges nothing and the 40 stays as it was, since a press does not correct a level out of
    // range.
    EXPECT_EQ(PlayerPrefs::getInt(c.cube ? "CubeUP" : "GemUp", 0), c.offered ? c.saved + 1 : c.saved);
}

// Authored lists: cubes 11 prices (top level 10), gems 8 prices (top level 8).
INSTANTIATE_TEST_SUITE_P(Upgrades, UpgradeTop,
                         ::testing::Values(Top{"cube_first", true, 0, true, 100},
                                           Top{"cube_last_charged", true, 9, true, 13000},
                                           Top{"cube_top_never_charges_the_last_entry", true, 10, false, 0},
                                           Top{"cube_past_the_end", true, 40, false, 0},
                                           Top{"cube_negative", true, -3, false, 0},
                                           Top{"cube_mid", true, 7, true, 6000},
                                           Top{"gem_last", false, 7, true, 10000},
                                           Top{"gem_top", false, 8, false, 0},
                                           Top{"gem_past_the_end", false, 12, false, 0}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace sr::test
