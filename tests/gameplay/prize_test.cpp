// The prize panel's openings and ad refills, pressed as a player presses them.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/levels/player_prefs.h"
#include "game/ui/prize_panel.h"
#include "game/ui/ui_manager.h"
#include "harness.h"

namespace sr::test {
namespace {

std::string box(int i) { return "PrizePanel/Card/Boxes/Box" + std::to_string(i); }

// Level 5 won, the prize panel open.
void openPrize(Scenario& s) {
    // Saved before the clock first runs, so the level that gets loaded is 5. The rate prompt must
    // not come up after it, or the panel would not be "win" below.
    PlayerPrefs::setInt("CurrentLevel", 5);
    s.seconds(1.2);
    press(s, "StartMenu");
    s.player()->Win();
    s.seconds(1.5);
    // A fatal assertion here leaves only this helper; the calling test carries on.
    ASSERT_EQ(s.report()["panel"], "win");
    press(s, "WinPanel/Card/Buttons/PrizeBtn");
    ASSERT_EQ(s.report()["panel"], "prize");
}

TEST(PrizePanel, AFourthBoxIsRefusedAndAnAdRefillGrantsThreeNotFour) {
    Scenario s("#0", nlohmann::json::array(), "prize_refill", {"fill=1;latency=0.1;reward_time=1"});
    openPrize(s);
    PrizePanel* p = PrizePanel::Instance.get();
    ASSERT_NE(p, nullptr);
    press(s, box(0));
    press(s, box(0));  // an opened box does nothing
    // Three openings to begin with: the first press takes one, and the second, on a box already
    // open, takes none.
    EXPECT_EQ(p->BoxLeft, 2);
    press(s, box(1));
    EXPECT_EQ(p->BoxLeft, 1);
    // An ad with one opening left: three, not four.
    press(s, "PrizePanel/Card/AdBtn");
    // The ad takes 0.1 s to load and 1 s to earn its reward, so 2 s covers both.
    s.seconds(2.0);
    EXPECT_EQ(s.ads()->stats().rewards, 1);
    // The refill sets the count instead of adding to it, since 1 + 3 would give 4.
    EXPECT_EQ(p->BoxLeft, 3);
    EXPECT_EQ(p->adRefills(), 1);
    EXPECT_TRUE(hud("PrizePanel/Card/AdBtn")->activeSelf()) << "after one refill the ad stays";
    EXPECT_NE(hud("PrizePanel/Card/Buttons/CloseBtn/Label")->getComponent<Text>()->text, "Continue");
    // Boxes 0 and 1 were opened before the ad. They can use up openings again only because the
    // refill also closed them.
    for (int b = 0; b < 3; ++b) press(s, box(b));
    EXPECT_EQ(p->BoxLeft, 0);
    for (int b = 0; b < 3; ++b) EXPECT_TRUE(hud(box(b))->getComponent<Prize>()->IsSelected);
    const int before = p->BoxLeft;
    // With the box closed by hand, the empty count is the one thing left that can refuse the
    // press; without that guard it would drop to -1.
    hud(box(0))->getComponent<Prize>()->IsSelected = false;  // even a closed box: no openings left
    press(s, box(0));
    EXPECT_EQ(p->BoxLeft, before);
    // The second refill takes the ad away and the caption reads "Continue".
    press(s, "PrizePanel/Card/AdBtn");
    s.seconds(2.0);
    EXPECT_EQ(p->adRefills(), 2);
    EXPECT_FALSE(hud("PrizePanel/Card/AdBtn")->activeSelf());
    EXPECT_EQ(hud("PrizePanel/Card/Buttons/CloseBtn/Label")->getComponent<Text>()->text, "Continue");
}

TEST(PrizePanel, AnAdClosedEarlyLeavesTheBoxesAsTheyAre) {
    Scenario s("#0", nlohmann::json::array(), "prize_closed", {"fill=1;latency=0.1;reward_time=3;watch=0.5"});
    openPrize(s);
    press(s, box(2));
    press(s, "PrizePanel/Card/AdBtn");
    // The ad is closed after 0.5 s of watching, well short of the 3 s the reward needs, and the
    // wait covers the close.
    s.seconds(2.0);
    EXPECT_EQ(s.ads()->stats().rewards, 0);
    // One box opened from three leaves 2; a refill would show 3.
    EXPECT_EQ(PrizePanel::Instance->BoxLeft, 2);
    EXPECT_TRUE(hud(box(2))->getComponent<Prize>()->IsSelected);
}

TEST(PrizePanel, ABoxWithFewerOffsetsStillLaunchesSixIconsAndEachCreditsItsShare) {
    Scenario s("#0");
    openPrize(s);
    Prize* b = hud(box(1))->getComponent<Prize>();
    // Fewer offsets than icons: the launch must not index past the list, nor launch just two.
    b->LocalPos.resize(2);
    const int wallet = s.report()["wallet"];
    press(s, box(1));
    s.seconds(3.0);
    const int prize = std::stoi(hud(box(1) + "/Amount")->getComponent<Text>()->text);
    // Integer division drops the remainder, so a prize of 100 would credit 16 * 6 = 96. The wallet
    // follows the icons, not the amount shown.
    EXPECT_EQ(s.report()["wallet"], wallet + prize / 6 * 6) << "six icons of prize / 6 each";
}

}  // namespace
}  // namespace sr::test
