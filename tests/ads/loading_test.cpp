// The loader and the zones: what is requested when, and what a load reply does.

#include "ads_fixture.h"

namespace sr::test {
namespace {

using State = VelmoraAd::Zone::State;

// The loader's visits fall at 0.1, 1.1 and 2.1 s of real time, then start over with the banner at
// 3.1 s. With a time scale of 0 game time stands still, so a loader that waited on game time would
// never get past the banner.
TEST_F(AdsTest, TheLoaderVisitsOneZoneASecondInRealTimeEvenWithTheGamePaused) {
    makeFacade();
    world->clock().timeScale = 0.0f;  // a panel has the game paused
    run(0.1);
    ASSERT_EQ(net.requests.size(), 1u);
    EXPECT_EQ(net.requests[0].kind, "banner");
    run(1.0);
    ASSERT_EQ(net.requests.size(), 2u);
    EXPECT_EQ(net.requests[1].kind, "rewarded");
    run(1.0);
    ASSERT_EQ(net.requests.size(), 3u);
    EXPECT_EQ(net.requests[2].kind, "interstitial");
    // The banner failed; its next visit, three seconds after the first, asks again.
    net.requests[0].onError({"banner-zone", "no fill"});
    // This reaches 2.6 s. The failure reply does not itself cause a request, so the count stays at
    // 3 until the visit at 3.1 s.
    run(0.5);
    EXPECT_EQ(net.requests.size(), 3u);
    run(0.5);
    ASSERT_EQ(net.requests.size(), 4u);
    EXPECT_EQ(net.requests[3].kind, "banner");
}

TEST_F(AdsTest, ARequestCarriesTheZoneIdAndTheBannerItsSizeAndPlace) {
    makeFacade("b1", "r1", "i1");
    // The run of 2.1 s is 21 frames and ends on the third visit. The list then holds one request
    // per zone in visiting order, which is why the checks below can use fixed indexes.
    run(2.1);
    ASSERT_EQ(net.requests.size(), 3u);
    EXPECT_EQ(net.requests[0].zoneId, "b1");
    EXPECT_EQ(net.requests[0].size, AdNetwork::kBanner320x50);
    EXPECT_EQ(net.requests[0].placement1, AdNetwork::kPlaceBottom);
    EXPECT_EQ(net.requests[0].placement2, AdNetwork::kPlaceCenter);
    EXPECT_EQ(net.requests[1].zoneId, "r1");
    EXPECT_EQ(net.requests[2].zoneId, "i1");
    EXPECT_TRUE(log.contains("VelmoraAd.Banner.Request: b1"));
    EXPECT_TRUE(log.contains("VelmoraAd.Rewarded.Request: r1"));
    EXPECT_TRUE(log.contains("VelmoraAd.Interstitial.Request: i1"));
}

TEST_F(AdsTest, WithEveryZoneIdEmptyNothingIsRequestedLoggedOrReady) {
    makeFacade("", "", "");
    // Ten visits fall in this run, from 0.1 to 9.1 s, so every zone is passed over at least three
    // times.
    run(10.0);
    EXPECT_TRUE(net.requests.empty());
    EXPECT_EQ(log.count("Request: "), 0u);
    EXPECT_FALSE(VelmoraAdManager::IsBannerAdReady());
    EXPECT_FALSE(VelmoraAdManager::IsRewardedAdReady());
    EXPECT_FALSE(VelmoraAdManager::IsInterstitialAdReady());
    // The result starts as true so that a false afterwards can only have come from the callback.
    bool called = false, result = true;
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool r) { called = true, result = r; });
    EXPECT_TRUE(called);
    EXPECT_FALSE(result) << "an empty zone answers false at once";
}

TEST_F(AdsTest, AZoneThatIsLoadingOrLoadedIsNotAskedAgain) {
    makeFacade();
    run(3.1);  // banner, rewarded, interstitial, then the banner's second visit
    EXPECT_EQ(net.count("banner"), 1) << "still loading";
    net.last("banner")->onLoaded("banner-zone");
    log.clear();
    // From 3.1 to 6.1 s the loader visits rewarded, interstitial and banner again. The run must
    // reach 6.1 s, or the banner would not be visited while loaded and the count would prove
    // nothing.
    run(3.0);
    EXPECT_EQ(net.count("banner"), 1) << "loaded and not shown yet";
    EXPECT_EQ(log.count("VelmoraAd.Banner.Request: "), 0u);
    EXPECT_TRUE(VelmoraAdManager::IsBannerAdReady());
}

TEST_F(AdsTest, ALoadFailureLeavesTheZoneIdleAndTheNextVisitRetries) {
    VelmoraAdManager* m = makeFacade();
    int failed = 0;
    // Comparing addresses adds 1 for the rewarded zone and 0 for any other, so the total counts
    // this zone's failures alone.
    VelmoraAd::OnLoadFailed.subscribe([&](const VelmoraAd::Zone& z) { failed += &z == m->rewardedZone.get(); });
    run(1.1);
    ASSERT_EQ(net.count("rewarded"), 1);
    EXPECT_EQ(m->rewardedZone->CurrentState, State::Loading);
    net.last("rewarded")->onError({"rewarded-zone", "network down"});
    EXPECT_EQ(m->rewardedZone->CurrentState, State::Idle);
    EXPECT_EQ(failed, 1);
    EXPECT_TRUE(log.contains("Tapsell.requestRewardedVideo.Error: network down"));
    // The visits at 2.1 and 3.1 s go to the interstitial and the banner; the rewarded zone's turn
    // comes at 4.1 s, inside this run.
    run(3.0);
    ASSERT_EQ(net.count("rewarded"), 2);
    // The request is looked up again because the earlier one is no longer the newest, and a
    // pointer to it might not have survived the list growing.
    net.last("rewarded")->onLoaded("rewarded-zone");
    EXPECT_TRUE(VelmoraAdManager::IsRewardedAdReady());
    EXPECT_TRUE(log.contains("Tapsell.requestRewardedVideo.Loaded: rewarded-zone"));
}

TEST_F(AdsTest, ALoadedReplyMakesTheZoneReadyWhateverItsStateAndRaisesOnLoaded) {
    VelmoraAdManager* m = makeFacade();
    std::vector<std::string> events;
    VelmoraAd::OnRequested.subscribe([&](const VelmoraAd::Zone& z) { events.push_back("requested " + z.ZoneId()); });
    VelmoraAd::OnLoaded.subscribe([&](const VelmoraAd::Zone& z) { events.push_back("loaded " + z.ZoneId()); });
    run(2.1);
    auto* r = net.last("interstitial");
    ASSERT_NE(r, nullptr);
    m->interstitialZone->CurrentState = State::Idle;  // reset from outside while it loaded
    // The reply carries a foreign id and finds the zone idle, yet it still makes the zone ready.
    // The zone is therefore tied to the callback, not matched by id or by its loading state.
    r->onLoaded("some other id");
    EXPECT_EQ(m->interstitialZone->CurrentState, State::Ready);
    EXPECT_TRUE(log.contains("Tapsell.requestInterstitial.Loaded: interstitial-zone")) << "logs its own id";
    EXPECT_EQ(events, (std::vector<std::string>{"requested banner-zone", "requested rewarded-zone",
                                                "requested interstitial-zone", "loaded interstitial-zone"}));
}

TEST_F(AdsTest, ARequestThatFailsOnTheWayDoesNotStopTheLoader) {
    makeFacade();
    AdNetwork::install(nullptr);  // the banner step fails inside the network call
    run(0.1);
    // The network has to be back before the visit at 1.1 s. The banner's turn at 0.1 s is already
    // spent, so the first request to arrive is the rewarded one.
    AdNetwork::install(&net);
    run(1.0);
    ASSERT_EQ(net.requests.size(), 1u);
    EXPECT_EQ(net.requests[0].kind, "rewarded");
    EXPECT_EQ(log.count("routine ended"), 0u);
}

TEST_F(AdsTest, UnsubscribedFunctionsAreNoLongerCalled) {
    makeFacade();
    int a = 0, b = 0;
    auto ta = VelmoraAd::OnRequested.subscribe([&](const VelmoraAd::Zone&) { ++a; });
    VelmoraAd::OnRequested.subscribe([&](const VelmoraAd::Zone&) { ++b; });
    run(0.1);
    VelmoraAd::OnRequested.unsubscribe(ta);
    run(1.0);
    // The banner request at 0.1 s reaches both functions. The token then removes only the first,
    // so the rewarded request at 1.1 s raises b to 2 and leaves a at 1.
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
}

}  // namespace
}  // namespace sr::test
