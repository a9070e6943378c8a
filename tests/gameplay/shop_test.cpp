// The skin shop, pressed as a player presses it on a fresh data folder, and the rules of its
// random unlock and of reading back a saved (or damaged) list of owned skins.

#include <gtest/gtest.h>

#include <set>

#include "engine/core/game_object.h"
#include "engine/core/random.h"
#include "engine/prefs/prefs_values.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/trail.h"
#include "engine/ui/button.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/gameplay/box.h"
#include "game/levels/game_manager.h"
#include "game/levels/player_prefs.h"
#include "game/ui/shop_menu.h"
#include "game/ui/ui_manager.h"
#include "harness.h"

namespace sr::test {
namespace {

// Scene paths from the ShopMenu object down to the two buttons. press, hud and label look objects
// up by such paths, so renaming an object in the menu's hierarchy means changing them here too.
// kUnlock is also the prefix for the price label's path.
const std::string kUnlock = "ShopMenu/Card/Buttons/UnlockBtn";
const std::string kAd = "ShopMenu/Card/Buttons/AdBtn";
// `i` is the one number used throughout for a skin: the grid item, its place in ShopMenu::Items,
// the entry in "PCubes" and the value of "CurrentCubeMat".
std::string item(int i) { return "ShopMenu/Card/Grid/Item" + std::to_string(i); }

// The level has started; the shop opened from the start screen and its opening has played.
ShopMenu& openShop(Scenario& s) {
    // Needs a Scenario that still ends up on the start panel. Gems, owned skins and the worn skin
    // have to be in PlayerPrefs before this call, as the tests below do it.
    s.seconds(1.2);
    EXPECT_EQ(s.report()["panel"], "start");
    press(s, "StartMenu/ShopBtn");
    EXPECT_EQ(s.report()["panel"], "shop");
    s.seconds(0.8);
    // EXPECT and not ASSERT: gtest's fatal checks return without a value, which a function
    // returning a reference can't do.
    EXPECT_NE(ShopMenu::Instance.get(), nullptr);
    return *ShopMenu::Instance;
}

bool unlockOn(const std::string& path = kUnlock) { return hud(path)->getComponent<Button>()->interactable; }

// The picture on the start screen's shop button. It is read there and not in the shop, so it shows
// whether a choice reached the other panel.
TextureAssetPtr wornIcon() { return hud("StartMenu/ShopBtn/Cube")->getComponent<Image>()->sprite; }
// Ordered by skin number, because the restart check builds the asset name from it: skin 3 must be
// "skin_lime".
const char* const kSkinNames[] = {"classic", "ruby", "ocean", "lime", "grape", "candy", "marble", "lava", "night"};

std::vector<std::int32_t> savedSkins() { return PlayerPrefs::getIntArray("PCubes", -1, 0); }

// Every cube on the track and in the stack wears `skin`, and the trail has its colour.
void expectWorn(Scenario& s, int skin) {
    // The ASSERTs here leave only this helper; the calling test carries on after a failure.
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    // Guards the subscripts below. A skin of -1, the default the tests pass when reading prefs,
    // turns into a huge size_t and fails here too.
    ASSERT_LT(size_t(skin), gm->CubesMatetrailPresets.size());
    const Material& preset = *gm->CubesMatetrailPresets[size_t(skin)];
    int cubes = 0;
    for (Box* b : s.world().findObjectsOfType<Box>()) {
        auto* r = b->gameObject().getComponent<MeshRenderer>();
        ASSERT_NE(r, nullptr);
        // Texture and colour are compared, not the material pointer, so a renderer holding its own
        // copy of the preset still counts as wearing it.
        EXPECT_EQ(r->material->mainTexture(), preset.mainTexture()) << b->gameObject().name();
        EXPECT_EQ(r->material->getColor("_SColor"), preset.getColor("_SColor"));
        ++cubes;
    }
    EXPECT_GT(cubes, 1) << "the stack's cube and the track's";
    ASSERT_TRUE(s.player()->Trail);
    EXPECT_EQ(glm::vec4(s.player()->Trail->startColor), glm::vec4(gm->TrailColor[size_t(skin)]));
}

TEST(Shop, AnUnlockFor5000GemsPicksALockedSkinPutsItOnEverywhereAndSurvivesARestart) {
    Scenario s("#0");
    // Exactly the price of one unlock, so a single press takes the wallet from 5000 to 0 and must
    // switch the button off.
    PlayerPrefs::setInt("Gem", 5000);
    ShopMenu& shop = openShop(s);
    // A first launch: item 0 owned and selected, the rest locked, nothing written yet.
    ASSERT_EQ(shop.Items.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(shop.Items[i]->locked(), i != 0) << i;
        EXPECT_EQ(shop.Items[i]->selected(), i == 0) << i;
    }
    EXPECT_FALSE(PlayerPrefs::hasKey("PCubes"));
    EXPECT_EQ(label(kUnlock + "/Price"), "5000");
    ASSERT_TRUE(unlockOn());

    press(s, kUnlock);
    const auto owned = savedSkins();
    ASSERT_EQ(owned.size(), 2u);
    EXPECT_EQ(owned[0], 0);
    const int got = owned[1];
    EXPECT_GE(got, 1);
    EXPECT_LE(got, 7) << "the last locked item is never drawn while another is locked";
    // The default of -1 tells a saved 0 from a key that was never written.
    EXPECT_EQ(PlayerPrefs::getInt("Gem", -1), 0);
    EXPECT_EQ(s.report()["wallet"], 0);
    EXPECT_EQ(PlayerPrefs::getInt("CurrentCubeMat", -1), got);
    EXPECT_FALSE(shop.Items[got]->locked());
    EXPECT_TRUE(shop.Items[got]->selected());
    EXPECT_FALSE(shop.Items[0]->selected());
    expectWorn(s, got);
    EXPECT_FALSE(unlockOn()) << "the wallet is empty now";
    EXPECT_EQ(label("ShopMenu/Card/Hint"), "5000 more gems to unlock");

    // Back to skin 0 by choosing it, then to the new one again; choosing the worn one writes nothing.
    press(s, item(0));
    EXPECT_EQ(PlayerPrefs::getInt("CurrentCubeMat", -1), 0);
    expectWorn(s, 0);
    press(s, item(got));
    PlayerPrefs::setInt("CurrentCubeMat", 77);  // a marker: a choice would overwrite it
    press(s, item(got));
    EXPECT_EQ(PlayerPrefs::getInt("CurrentCubeMat", -1), 77);
    // Takes the marker away again, as the locked-item check and the restart below both rely on the
    // real skin number being saved.
    PlayerPrefs::setInt("CurrentCubeMat", got);
    // Only 0 and `got` are owned at this point, so item 1 is locked unless it was the one drawn,
    // and then item 2 is.
    const int locked = got == 1 ? 2 : 1;
    press(s, item(locked));
    EXPECT_EQ(PlayerPrefs::getInt("CurrentCubeMat", -1), got) << "a locked item takes no press";

    press(s, "ShopMenu/Card/CloseBtn");
    EXPECT_EQ(s.report()["panel"], "start");
    EXPECT_EQ(wornIcon(), shop.Items[got]->Icon) << "the way into the shop shows the worn skin";

    // From here on only what was saved links the two halves of the test. openShop fetches the menu
    // anew as `again`; `shop` is not used past this line.
    s.restart();
    s.seconds(1.2);
    expectWorn(s, got);  // the level start puts the remembered skin on
    ASSERT_TRUE(wornIcon());
    EXPECT_EQ(wornIcon()->assetName, std::string("skin_") + kSkinNames[got]);
    ShopMenu& again = openShop(s);
    EXPECT_EQ(savedSkins(), owned);
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(again.Items[i]->locked(), i != 0 && i != got) << i;
        EXPECT_EQ(again.Items[i]->selected(), i == got) << i;
    }
}

TEST(Shop, EveryItemWearsTheSkinTheLevelStartPutsOnForItsIndex) {
    Scenario s("#0");
    ShopMenu& shop = openShop(s);
    GameManager* gm = GameManager::Instance.get();
    ASSERT_NE(gm, nullptr);
    ASSERT_EQ(gm->CubesMatetrailPresets.size(), shop.Items.size());
    // Collects the texture addresses. Two items sharing a texture would leave the set smaller than
    // the item list.
    std::set<const void*> textures;
    for (size_t i = 0; i < shop.Items.size(); ++i) {
        // The shop item and the GameManager each hold their own material and trail colour for a
        // skin number. If a skin were added or moved in only one of the lists, the same saved
        // number would mean two different looks.
        EXPECT_EQ(shop.Items[i]->MaterialPreset, gm->CubesMatetrailPresets[i]) << i;
        EXPECT_EQ(glm::vec4(shop.Items[i]->TrailCol), glm::vec4(gm->TrailColor[i])) << i;
        EXPECT_EQ(shop.Items[i]->Icon, shop.Items[i]->MaterialPreset->mainTexture()) << "the picture is the skin";
        textures.insert(shop.Items[i]->Icon.get());
    }
    EXPECT_EQ(textures.size(), shop.Items.size()) << "nine different skins";
}

TEST(Shop, WithEverySkinOwnedTheUnlockControlIsOffAndTakesNoGems) {
    Scenario s("#0");
    // Deliberately unsorted, so that comparing the saved list with it at the end also shows that
    // nothing sorted or rewrote it.
    const std::vector<std::int32_t> all{0, 4, 1, 8, 2, 3, 7, 5, 6};
    PlayerPrefs::setIntArray("PCubes", all);
    PlayerPrefs::setInt("CurrentCubeMat", 8);
    // Well above the price of 5000, so the button can't be off merely for want of gems.
    PlayerPrefs::setInt("Gem", 12000);
    ShopMenu& shop = openShop(s);
    for (int i = 0; i < 9; ++i) EXPECT_FALSE(shop.Items[i]->locked()) << i;
    EXPECT_TRUE(shop.Items[8]->selected());
    EXPECT_FALSE(unlockOn());
    EXPECT_EQ(label("ShopMenu/Card/Hint"), "Every skin is yours!");
    // Two ways in: the press tests the disabled button, the direct call below goes past the button
    // and tests GemPurchase's own check.
    press(s, kUnlock);
    shop.GemPurchase();  // called by code too: nothing
    EXPECT_EQ(PlayerPrefs::getInt("Gem", -1), 12000);
    EXPECT_EQ(s.report()["wallet"], 12000);
    EXPECT_EQ(savedSkins(), all);
    EXPECT_EQ(PlayerPrefs::getInt("CurrentCubeMat", -1), 8);

    // A steering key over the shop neither chooses the item mid-screen nor starts the run.
    s.world().input().keyDown("right");
    // The keys steer through the pointer, so pressing and releasing one could act as a click on
    // whatever lies under it. Frames run after each half so that both are handled before the
    // checks.
    s.frames(3);
    s.world().input().keyUp("right");
    s.frames(3);
    EXPECT_EQ(PlayerPrefs::getInt("CurrentCubeMat", -1), 8);
    EXPECT_EQ(s.report()["panel"], "shop");
}

TEST(Shop, TheAdPays1000GemsOnlyWhenWatchedToTheEnd) {
    {
        Scenario s("#0", nlohmann::json::array(), "shop_ad_watched", {"fill=1;latency=0.1;reward_time=1"});
        // One reward short of an unlock: 4500 is below 5000, and 4500 + 1000 = 5500 is enough, so
        // the button's state shows the payment as well as the wallet does.
        PlayerPrefs::setInt("Gem", 4500);
        s.seconds(3.0);  // the loader has visited every zone
        openShop(s);
        EXPECT_FALSE(unlockOn());
        press(s, kAd);
        EXPECT_TRUE(s.ads()->adOnScreen());
        s.seconds(2.0);
        EXPECT_EQ(s.ads()->stats().rewards, 1);
        EXPECT_EQ(s.report()["wallet"], 5500);
        EXPECT_EQ(PlayerPrefs::getInt("Gem", -1), 5500) << "saved at once";
        EXPECT_TRUE(unlockOn()) << "enough for an unlock now";
        EXPECT_EQ(UIManager::Instance->RoundCollectedGems, 0) << "not the run's gems";
    }
    {
        // Here the reward needs 3 s but the ad is watched for 0.5 s. The 2 s wait below is long
        // enough for the ad to have closed.
        Scenario s("#0", nlohmann::json::array(), "shop_ad_closed", {"fill=1;latency=0.1;reward_time=3;watch=0.5"});
        PlayerPrefs::setInt("Gem", 4500);
        s.seconds(3.0);
        openShop(s);
        press(s, kAd);
        EXPECT_TRUE(s.ads()->adOnScreen());
        s.seconds(2.0);
        EXPECT_FALSE(s.ads()->adOnScreen());
        EXPECT_EQ(s.ads()->stats().rewards, 0);
        EXPECT_EQ(s.report()["wallet"], 4500);
        EXPECT_EQ(PlayerPrefs::getInt("Gem", -1), 4500);
        EXPECT_FALSE(unlockOn());
    }
}

// A damaged "PCubes": the shop opens, item 0 and the worn skin stay owned, the stored text stays
// as it was until the next unlock, which saves everything that could be read plus the new skin.
struct Damaged {
    const char* name;
    std::string stored;  // text under "PCubes"
    // What PurchasedIndexes must hold after opening, in this order.
    std::vector<std::int32_t> owned;
};
// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// Damaged.
void PrintTo(const Damaged& c, std::ostream* os) { *os << c.name; }
class ShopDamagedSave : public ::testing::TestWithParam<Damaged> {};

TEST_P(ShopDamagedSave, OpensKeepsWhatItCanAndLosesNothingUntilTheNextUnlock) {
    const Damaged& c = GetParam();
    Scenario s("#0", nlohmann::json::array(), std::string("shop_damaged_") + c.name);
    PlayerPrefs::setString("PCubes", c.stored);
    // The worn skin is 4 in every case, which is why 4 appears in each expected list even when
    // nothing could be read from the save.
    PlayerPrefs::setInt("CurrentCubeMat", 4);
    PlayerPrefs::setInt("Gem", 5000);
    ShopMenu& shop = openShop(s);
    EXPECT_EQ(shop.PurchasedIndexes, c.owned);
    EXPECT_TRUE(shop.Items[4]->selected());
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(shop.Items[i]->locked(), std::find(c.owned.begin(), c.owned.end(), i) == c.owned.end()) << i;
    EXPECT_EQ(PlayerPrefs::getString("PCubes"), c.stored) << "not written back on reading";
    press(s, kUnlock);
    auto saved = savedSkins();
    ASSERT_EQ(saved.size(), c.owned.size() + 1);
    EXPECT_TRUE(std::equal(c.owned.begin(), c.owned.end(), saved.begin()));
    // Had the draw given an owned skin, its number would be in the list twice and the count would
    // be 2.
    EXPECT_EQ(std::count(saved.begin(), saved.end(), saved.back()), 1) << "the new skin was locked";
}

// In stray_entries, 3, 0 and 6 survive in that order and the worn 4 is added at the end, giving
// {3, 0, 6, 4}. The 0 keeps its place and is not moved to the front.
INSTANTIATE_TEST_SUITE_P(
    Shop, ShopDamagedSave,
    ::testing::Values(Damaged{"not_base64", "%%not base64%%", {0, 4}},
                      Damaged{"cut_short", "AQAAAAADAA==", {0, 4}},  // 1 + 7 bytes
                      Damaged{"another_type", "AgAAAAA=", {0, 4}},   // marker 2
                      Damaged{"empty", "AQ==", {0, 4}},
                      // [3, 3, -1, 42, 0, 6]: repeats and indexes of no item dropped, order kept
                      Damaged{"stray_entries", encodeIntArray(std::vector<std::int32_t>{3, 3, -1, 42, 0, 6}),
                              {3, 0, 6, 4}}),
    [](const auto& i) { return std::string(i.param.name); });

// --- the rules, as tables ---

struct Unlock {
    const char* name;
    std::vector<std::int32_t> owned;
    std::set<std::int32_t> drawn;  // exactly the items a draw gives, over many draws
};
void PrintTo(const Unlock& c, std::ostream* os) { *os << c.name; }
class ShopUnlockRule : public ::testing::TestWithParam<Unlock> {};

TEST_P(ShopUnlockRule, DrawsOnlyLockedItemsAndTheHighestLast) {
    const Unlock& c = GetParam();
    Random random;
    // A fixed seed makes each run draw the same sequence, so a failure repeats.
    random.seed(7);
    std::set<std::int32_t> drawn;
    for (int n = 0; n < 2000; ++n) {
        auto pick = ShopMenu::pickUnlock(c.owned, 9, random);
        // No pick comes back when everything is owned; all_owned therefore ends with an empty set.
        if (!pick) continue;
        EXPECT_EQ(std::count(c.owned.begin(), c.owned.end(), *pick), 0) << *pick << " is owned";
        drawn.insert(*pick);
    }
    // Exact equality works both ways: an item that never came up fails, and so does one that
    // should have been held back, such as 8 on a first launch.
    EXPECT_EQ(drawn, c.drawn);
}

// The item held back is the highest one still locked, not always item 8. With 3 and 6 locked, 6
// waits and only 3 is drawn; with 4 alone locked, 4 is drawn.
INSTANTIATE_TEST_SUITE_P(
    Shop, ShopUnlockRule,
    ::testing::Values(Unlock{"first_launch", {0}, {1, 2, 3, 4, 5, 6, 7}},
                      Unlock{"three_and_six_locked", {0, 1, 2, 4, 5, 7, 8}, {3}},
                      Unlock{"one_left", {8, 0, 1, 2, 3, 5, 6, 7}, {4}},
                      Unlock{"the_highest_left", {0, 1, 2, 3, 4, 5, 6, 7}, {8}},
                      Unlock{"saved_out_of_order", {0, 5, 2}, {1, 3, 4, 6, 7}},
                      Unlock{"all_owned", {0, 1, 2, 3, 4, 5, 6, 7, 8}, {}}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(Shop, ASavedListReadsBackInItsOrderAndTheNextUnlockAppends) {
    // Starts as true so that the first check proves the call clears the flag and doesn't merely
    // leave it alone.
    bool repaired = true;
    EXPECT_EQ(ShopMenu::ownedFromSave({0, 5, 2}, 9, 5, &repaired), (std::vector<std::int32_t>{0, 5, 2}));
    EXPECT_FALSE(repaired);
    EXPECT_EQ(ShopMenu::ownedFromSave({0}, 9, 0, &repaired), (std::vector<std::int32_t>{0}));
    EXPECT_FALSE(repaired);
    // Worn but not listed (the list lost it): owned.
    EXPECT_EQ(ShopMenu::ownedFromSave({0, 5}, 9, 2, &repaired), (std::vector<std::int32_t>{0, 5, 2}));
    // The flag reports that the result holds a skin the saved list lacked; here 2 was added to {0,
    // 5}.
    EXPECT_TRUE(repaired);
    // A worn skin that names no item is not added.
    EXPECT_EQ(ShopMenu::ownedFromSave({0, 5}, 9, 12, &repaired), (std::vector<std::int32_t>{0, 5}));
    EXPECT_FALSE(repaired);

    Scenario s("#0");
    PlayerPrefs::setIntArray("PCubes", std::vector<std::int32_t>{0, 5, 2});
    PlayerPrefs::setInt("CurrentCubeMat", 2);
    PlayerPrefs::setInt("Gem", 5000);
    openShop(s);
    press(s, kUnlock);
    const auto saved = savedSkins();
    ASSERT_EQ(saved.size(), 4u);
    EXPECT_EQ((std::vector<std::int32_t>(saved.begin(), saved.begin() + 3)), (std::vector<std::int32_t>{0, 5, 2}));
    // Items 1, 3, 4, 6, 7 and 8 are locked, and 8 is held back as the highest, which leaves these
    // five.
    EXPECT_TRUE(std::set<std::int32_t>({1, 3, 4, 6, 7}).count(saved[3])) << saved[3];
}

}  // namespace
}  // namespace sr::test
