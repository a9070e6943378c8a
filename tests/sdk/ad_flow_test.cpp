// The ads in the game's own flow, headless from the boot scene as a player starts it: skipping a
// lost level by a rewarded ad, and the interstitial after a win.

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "apps/stackrunner/game_app.h"
#include "engine/core/game_object.h"
#include "engine/ui/rect_transform.h"
#include "game/ads/velmora_ad_manager.h"

namespace sr::test {
namespace {

class AdFlow {
public:
    explicit AdFlow(const std::vector<std::string>& ads) {
        dir_ = std::filesystem::temp_directory_path() /
               ("sr_adflow_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        app::Options o;
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = (dir_ / "data").string();
        o.scene = 0;  // the boot scene, which holds the ad facade
        o.ads = ads;
        std::string error;
        started_ = app_.start(o, error);
        EXPECT_TRUE(started_) << error;
    }
    ~AdFlow() {
        std::string e;
        if (started_) app_.finish(e);
        std::filesystem::remove_all(dir_);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) app_.frame(1.0f / 60.0f);
    }
    void seconds(double s) { frames(int(s * 60.0 + 0.5)); }
    // Runs until `done` holds, for at most `limit` seconds; false if it never did.
    template <class F>
    bool until(F done, double limit) {
        for (int i = 0; i < int(limit * 60.0); ++i) {
            if (done()) return true;
            frames(1);
        }
        return done();
    }
    nlohmann::json report() { return app_.report(); }
    HouseAdNetwork& ads() { return *app_.ads(); }
    // A tap on the centre of a UI element, through the event system.
    void tap(const std::string& path) {
        GameObject* o = app_.world().find(path);
        ASSERT_NE(o, nullptr) << path;
        auto* rt = o->getComponent<RectTransform>();
        ASSERT_NE(rt, nullptr) << path;
        auto rect = rt->screenRect();
        ASSERT_TRUE(rect) << path;
        tapAt(rect->center());
    }
    void tapAt(glm::vec2 p) {
        app_.world().input().pointerDown(p);
        frames(1);
        app_.world().input().pointerUp(p);
        frames(1);
    }
    void key(const std::string& k) {
        app_.world().input().keyDown(k);
        frames(1);
        app_.world().input().keyUp(k);
        frames(1);
    }

private:
    std::filesystem::path dir_;
    app::GameApp app_;
    bool started_ = false;
};

// Starts the run in level 1 and lets it run into the walls until the lose panel is up.
void loseLevelOne(AdFlow& f) {
    ASSERT_TRUE(f.until([&] { return f.report()["scene"] == 1; }, 3.0)) << "the boot scene opens level 1";
    f.seconds(0.5);
    f.tapAt({540.0f, 900.0f});  // the start screen
    ASSERT_TRUE(f.until([&] { return f.report()["panel"] == "lose"; }, 40.0)) << f.report().dump();
    ASSERT_EQ(f.report()["level"], 1);
    ASSERT_TRUE(VelmoraAdManager::IsRewardedAdReady()) << "loaded in the background meanwhile";
}

TEST(AdFlowTest, ARewardedAdWatchedToTheEndSkipsTheLostLevel) {
    AdFlow f({"fill=1"});
    loseLevelOne(f);
    f.tap("HUD/LosePanel/Card/Buttons/SkipBtn");
    EXPECT_TRUE(f.ads().adOnScreen());
    f.seconds(4.5);
    EXPECT_EQ(f.report()["level"], 1) << "not before the ad's end";
    ASSERT_TRUE(f.until([&] { return f.report()["level"] == 2; }, 1.5)) << f.report().dump();
    EXPECT_FALSE(f.ads().adOnScreen());
    EXPECT_EQ(f.report()["ads"]["rewards"], 1);
}

TEST(AdFlowTest, ARewardedAdClosedEarlyLeavesThePlayerOnTheSameLevel) {
    AdFlow f({"fill=1;watch=2"});
    loseLevelOne(f);
    f.tap("HUD/LosePanel/Card/Buttons/SkipBtn");
    EXPECT_TRUE(f.ads().adOnScreen());
    f.seconds(6.0);
    EXPECT_FALSE(f.ads().adOnScreen());
    EXPECT_EQ(f.report()["ads"]["closes"], 1);
    EXPECT_EQ(f.report()["ads"]["rewards"], 0);
    EXPECT_EQ(f.report()["level"], 1);
    EXPECT_EQ(f.report()["panel"], "lose") << "the lose panel is still there to retry";
}

TEST(AdFlowTest, AWinWithAnInterstitialLoadedShowsItBeforeTheWinPanel) {
    AdFlow f({"fill=1"});
    ASSERT_TRUE(f.until([&] { return f.report()["scene"] == 1; }, 3.0));
    f.seconds(0.5);
    f.tapAt({540.0f, 900.0f});  // the start screen
    ASSERT_TRUE(f.until([] { return VelmoraAdManager::IsInterstitialAdReady(); }, 5.0));
    f.key("space");  // the development shortcut that wins the run at once
    EXPECT_TRUE(f.ads().adOnScreen()) << "the interstitial comes with the win";
    EXPECT_NE(f.report()["panel"], "win");
    ASSERT_TRUE(f.until([&] { return f.report()["panel"] == "win"; }, 1.0)) << "the win panel follows half a second later";
    EXPECT_TRUE(f.ads().adOnScreen()) << "under the ad, which is still playing";
    EXPECT_EQ(f.report()["ads"]["shows"], 1);
}

TEST(AdFlowTest, TheBKeyShowsTheLoadedBannerAndHidesItAgain) {
    AdFlow f({"fill=1"});
    ASSERT_TRUE(f.until([] { return VelmoraAdManager::IsBannerAdReady(); }, 3.0));
    f.key("b");
    EXPECT_TRUE(f.ads().bannerOnScreen());
    EXPECT_EQ(f.report()["ads"]["banners"], 1);
    EXPECT_FALSE(VelmoraAdManager::IsBannerAdReady()) << "a displayed banner frees its zone for the next";
    f.key("b");
    EXPECT_FALSE(f.ads().bannerOnScreen());
}

}  // namespace
}  // namespace sr::test
