// The facade: what the game's calls promise with no facade, and how facades come and go.

#include "ads_fixture.h"

namespace sr::test {
namespace {

// Each of the three shows must write exactly one error line, which makes the count 3. The rewarded
// callback is dropped rather than answered with false, so a caller that waits for it gets nothing
// while no facade exists.
TEST_F(AdsTest, WithNoFacadeShowsLogAnErrorAndNeverCallBack) {
    bool called = false;
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool) { called = true; });
    VelmoraAdManager::ShowInterstitialAd("WinForceAD");
    VelmoraAdManager::ShowBannerAd("Banner");
    EXPECT_FALSE(called);
    EXPECT_EQ(log.count("Velmora not initialized!"), 3u);
    auto lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].level, LogLevel::Error);
    // Without this clear, the three errors above would still be in the log and the emptiness check
    // on the queries could not pass.
    log.clear();
    EXPECT_FALSE(VelmoraAdManager::IsRewardedAdReady());
    EXPECT_FALSE(VelmoraAdManager::IsInterstitialAdReady());
    EXPECT_FALSE(VelmoraAdManager::IsBannerAdReady());
    EXPECT_TRUE(log.lines().empty()) << "asking is silent";
}

TEST_F(AdsTest, TheFacadeSurvivesSceneLoadsAndKeepsLoading) {
    world->setSceneLoader([](World&, int) { return true; });
    world->setSceneList({"a", "b"});
    makeFacade();
    // One frame is enough for the banner visit at 0.1 s. The rewarded visit is due at 1.1 s, after
    // the scene load, so a rewarded request shows that the loader outlived the scene.
    run(0.1);
    ASSERT_TRUE(world->loadSceneNow(1));
    run(1.0);
    ASSERT_TRUE(VelmoraAdManager::Instance);
    EXPECT_TRUE(VelmoraAdManager::Instance->isInitialized());
    EXPECT_EQ(net.count("rewarded"), 1);
}

TEST_F(AdsTest, ALaterFacadeTakesOverWithItsOwnZones) {
    VelmoraAdManager* first = makeFacade("b1", "r1", "i1");
    run(2.1);
    loadAll();
    ASSERT_TRUE(VelmoraAdManager::IsRewardedAdReady());
    VelmoraAdManager* second = makeFacade("b2", "r2", "i2");
    EXPECT_EQ(VelmoraAdManager::Instance.get(), second);
    EXPECT_FALSE(VelmoraAdManager::IsRewardedAdReady()) << "its zones start idle";
    EXPECT_EQ(VelmoraAd::rewaredZone(), second->rewardedZone);
    EXPECT_TRUE(first->rewardedZone->IsReady()) << "the old records are left as they were";
    // Dropping the older requests, whose ids end in 1, leaves just what is asked for after the
    // takeover.
    net.requests.clear();
    run(1.0);
    for (auto& r : net.requests) EXPECT_EQ(r.zoneId.back(), '2') << "both loaders visit the current zones";
    // The loop above would also pass on an empty list, so this check is what proves that some
    // loader is still asking.
    EXPECT_FALSE(net.requests.empty());
}

TEST_F(AdsTest, EveryCallMakesItsOwnPlace) {
    makeFacade();
    run(2.1);
    loadAll();
    std::vector<int> indexes;
    VelmoraAd::OnOpenFailed.subscribe([&](const VelmoraAd::AdPlace& p) { indexes.push_back(p.Index); });
    VelmoraAdManager::ShowInterstitialAd("WinForceAD");
    net.shows[0].onError({"interstitial-zone", "x"});
    VelmoraAdManager::ShowInterstitialAd("WinForceAD");  // the zone is idle now
    // A new place starts at index 0 and a passing show moves it to 1. If both calls shared one
    // place, the second failure would report 2.
    EXPECT_EQ(indexes, (std::vector<int>{1, 1}));
}

}  // namespace
}  // namespace sr::test
