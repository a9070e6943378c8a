// The house-ad network: what it answers and when, what it puts on screen, and its settings.

#include <optional>

#include <gtest/gtest.h>

#include "apps/stackrunner/modules.h"
#include "engine/core/log.h"
#include "engine/ui/rect_transform.h"
#include "game/ads/ad_network_settings.h"
#include "game/ads/velmora_ad_manager.h"
#include "platform/sdk/house_ad_network.h"

namespace sr::test {
namespace {

// A world with the game's types, a facade with the three zones and the house network, as the
// program sets them up; frames of 0.1 s of real time.
class HouseAds : public ::testing::Test {
protected:
    // Sets up in a fixed order: types before the world, the network and its overrides before the
    // facade object, and the startup hook last, once the settings exist. The overlay flag puts the
    // ad on screen as UI objects; autoClose stands in for a player who closes it.
    void start(bool overlay, bool autoClose, const std::string& overrides = "", int w = 540, int h = 960) {
        app::registerAllTypes(registry);
        world = std::make_unique<World>(registry);
        world->input().setScreenSize(w, h);
        net = std::make_unique<HouseAdNetwork>(*world, overlay, autoClose);
        if (!overrides.empty()) net->setOverrides({overrides});
        AdNetwork::install(net.get());
        world->beginCreation();
        GameObject* o = world->createObject("Ads");
        auto* m = o->addComponent<VelmoraAdManager>();
        m->bannerZone->zoneGoogle = "b";
        m->rewardedZone->zoneGoogle = "r";
        m->interstitialZone->zoneGoogle = "i";
        settings = o->addComponent<AdNetworkSettings>();
        // The tests' timings are built on these: a load takes 0.5 s, the reward comes at 5 s, the
        // close control at 3 s.
        settings->latency = 0.5f;
        settings->rewardTime = 5.0f;
        settings->closeAfter = 3.0f;
        world->endCreation();
        // Initialises the network. Without this step requests are refused, as
        // NothingLoadsBeforeTheNetworkIsInitialised shows.
        adNetworkStartupHook();
    }
    // The network was built on the world, so it goes first. The facade's static state belongs to
    // neither and is reset last, ready for the next test.
    ~HouseAds() override {
        net.reset();
        world.reset();
        VelmoraAd::Reset();
    }
    void run(double seconds) {
        // Rounds to the nearest frame, so a product such as 47.999 still gives 48 frames. Zero
        // seconds runs none.
        int n = int(seconds * 10.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            // Moved on by hand before the frame, so the frame already sees the new real time.
            world->clock().realTime += 0.1;
            world->frame(0.1f);
        }
    }
    // Until every zone loaded once (or a limit).
    void untilLoaded() {
        // Gives up quietly after 100 frames, 10 s, so a test that depends on a loaded ad has to
        // check for it itself.
        for (int i = 0; i < 100 && !(VelmoraAdManager::IsRewardedAdReady() && VelmoraAdManager::IsInterstitialAdReady() &&
                                     VelmoraAdManager::IsBannerAdReady());
             ++i)
            run(0.1);
    }
    GameObject* overlayPart(const std::string& path) { return world->find(path); }

    TypeRegistry registry;
    std::unique_ptr<World> world;
    std::unique_ptr<HouseAdNetwork> net;
    // Set by start() and null before it; not to be used once the world is gone.
    AdNetworkSettings* settings = nullptr;
    LogCapture log;
    // One entry for each call of a show's callback, so the size reveals an answer given twice or
    // not at all.
    std::vector<bool> answers;
};

TEST_F(HouseAds, RequestsLoadAfterTheLatencyInRealTime) {
    start(false, true);
    // Stops game time, so loading can only go on by real time.
    world->clock().timeScale = 0.0f;
    run(0.1);  // banner asked
    // The banner is asked for in the first frame, at 0.1 s. At 0.5 s its latency is not yet over;
    // at 0.6 s it is.
    run(0.4);
    EXPECT_FALSE(VelmoraAdManager::IsBannerAdReady());
    run(0.1);
    EXPECT_TRUE(VelmoraAdManager::IsBannerAdReady());
    run(1.0);
    EXPECT_TRUE(VelmoraAdManager::IsRewardedAdReady()) << "asked at 1 s, loaded at 1.5 s";
}

TEST_F(HouseAds, WithNoFillEveryRequestFailsAndIsAskedAgain) {
    start(false, true, "fill=0");
    // Visits fall at the start and at 1 to 6 s, which makes 7. The zones take turns, so the
    // rewarded one is asked at 1 and 4 s and fails half a second later each time: two log lines.
    run(6.2);
    EXPECT_FALSE(VelmoraAdManager::IsRewardedAdReady());
    EXPECT_EQ(net->stats().loaded, 0);
    EXPECT_EQ(net->stats().requests, 7) << "one visit a second, every visit asks again";
    EXPECT_EQ(log.count("Tapsell.requestRewardedVideo.Error: no fill"), 2u);
}

TEST_F(HouseAds, AFillRateFillsAboutThatShareOfRequests) {
    // The fixed seed makes the share the same on each run. By chance alone 1000 draws at 0.3 stray
    // by about 0.015, so 0.05 leaves ample room.
    start(false, true, "fill=0.3;latency=0;seed=7");
    int loaded = 0, failed = 0;
    for (int i = 0; i < 1000; ++i)
        net->requestRewardedAd("z", [&](const std::string&) { ++loaded; }, [&](const AdError&) { ++failed; });
    EXPECT_EQ(loaded + failed, 0) << "replies wait for the frame";
    // With no latency a single frame delivers all the replies. The callbacks refer to the local
    // counters, so none may be left waiting when the test returns.
    run(0.1);
    EXPECT_EQ(loaded + failed, 1000);
    EXPECT_NEAR(double(loaded) / 1000.0, 0.3, 0.05);
}

TEST_F(HouseAds, AForcedLoadErrorLeavesEveryZoneEmpty) {
    start(false, true, "error=load");
    run(5.0);
    EXPECT_FALSE(VelmoraAdManager::IsRewardedAdReady() || VelmoraAdManager::IsInterstitialAdReady() ||
                 VelmoraAdManager::IsBannerAdReady());
    EXPECT_TRUE(log.contains("Tapsell.requestRewardedVideo.Error: forced load error"));
}

// Headless: the viewer watches to the end (or for `watch` seconds) and closes.
struct HeadlessCase {
    const char* name;
    const char* overrides;
    double answerBy;  // seconds after the show
    // Three outcomes: true for a reward, false for none, and nullopt when the callback must stay
    // silent.
    std::optional<bool> answer;
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const HeadlessCase& c, std::ostream* os) { *os << c.name; }
};

// HouseAds already derives from the test base class, so just the parameter interface is added;
// TestWithParam would bring in a second copy of that base.
class HeadlessShows : public HouseAds, public ::testing::WithParamInterface<HeadlessCase> {};

TEST_P(HeadlessShows, TheRewardedAdAnswersAsThePlayerWould) {
    start(false, true, GetParam().overrides);
    untilLoaded();
    ASSERT_TRUE(VelmoraAdManager::IsRewardedAdReady());
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool r) { answers.push_back(r); });
    // The answer must fall within 0.2 s of answerBy: for 5.0, silence up to 4.8 s and an answer by
    // 5.2 s. For 0.2 no frame runs here, which checks that the show call itself does not answer.
    run(GetParam().answerBy - 0.2);
    EXPECT_TRUE(answers.empty()) << "not answered before " << GetParam().answerBy << " s";
    run(0.4);
    // Tests whether an answer is expected, not its value: an expected false enters this branch
    // too.
    if (GetParam().answer) {
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0], *GetParam().answer);
    } else {
        EXPECT_TRUE(answers.empty());
    }
    // Time for late replies, which must not answer a second time. Even the script that just opens
    // has left the screen by then.
    run(2.0);
    EXPECT_LE(answers.size(), 1u);
    EXPECT_FALSE(net->adOnScreen());
}

// Scripted replies come half a second apart unless gap says otherwise, the first at once. So
// "open,reward,close" answers at 0.5 s, with the reward and not with the close, while gap=1 moves
// the error to 1 s.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeadlessShows,
    ::testing::Values(HeadlessCase{"WatchedToTheEnd", "", 5.0, true},
                      HeadlessCase{"ClosedEarly", "watch=2", 2.0, false},
                      HeadlessCase{"ScriptedCloseBeforeReward", "replies=open,close,reward", 0.5, false},
                      HeadlessCase{"ScriptedRewardBeforeClose", "replies=open,reward,close", 0.5, true},
                      HeadlessCase{"ScriptedError", "replies=open,error;gap=1", 1.0, false},
                      HeadlessCase{"ForcedShowError", "error=show", 0.2, false},
                      HeadlessCase{"NoTerminalReply", "replies=open", 0.2, std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The replies fall at about 0, 0.5, 1 and 1.5 s. The first close settles the answer as false; the
// reward and second close are still logged but change nothing.
TEST_F(HouseAds, AScriptIsSentWholeAndOnlyItsFirstEndingCounts) {
    start(true, true, "replies=open,close,reward,close");
    untilLoaded();
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool r) { answers.push_back(r); });
    run(0.2);
    EXPECT_TRUE(net->adOnScreen());
    run(0.5);
    EXPECT_FALSE(net->adOnScreen()) << "gone at the first close";
    run(1.5);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_EQ(log.count("Tapsell.ShowAd.OnRewarded: r"), 1u) << "the late reward still reaches the wrapper";
    EXPECT_EQ(log.count("Tapsell.ShowAd.OnCloseAd: r"), 2u);
}

TEST_F(HouseAds, ClosingTheOverlayBeforeTheEndGivesNoReward) {
    start(true, false);
    untilLoaded();
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool r) { answers.push_back(r); });
    run(0.2);
    ASSERT_TRUE(net->adOnScreen());
    EXPECT_TRUE(log.contains("Tapsell.ShowAd.OnOpenAd: r"));
    EXPECT_NE(overlayPart("HouseAd/Card"), nullptr);
    EXPECT_FALSE(net->closeControlShown());
    // Before the close control appears a press is refused and the ad stays up.
    EXPECT_FALSE(net->pressClose());
    // Now 3.2 s in: past the 3 s for the control, but short of the 5 s for the reward.
    run(3.0);
    ASSERT_TRUE(net->closeControlShown());
    EXPECT_NE(overlayPart("HouseAd/Close"), nullptr) << "the close control is on screen";
    // The player taps it: through the event system, as a touch would.
    auto rect = overlayPart("HouseAd/Close")->getComponent<RectTransform>()->screenRect();
    ASSERT_TRUE(rect);
    // Press and release get a frame each, so the event system sees both halves of the tap.
    world->input().pointerDown(rect->center());
    run(0.1);
    world->input().pointerUp(rect->center());
    run(0.1);
    EXPECT_EQ(answers, (std::vector<bool>{false}));
    EXPECT_FALSE(net->adOnScreen());
    EXPECT_EQ(overlayPart("HouseAd"), nullptr);
}

// Reward and close are separate events here: the answer comes at 5 s, and the later close must not
// add another.
TEST_F(HouseAds, WatchedToTheEndTheOverlayRewardsAndWaitsForClose) {
    start(true, false);
    untilLoaded();
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool r) { answers.push_back(r); });
    run(5.2);
    EXPECT_EQ(answers, (std::vector<bool>{true})) << "the reward comes at the end";
    EXPECT_TRUE(net->adOnScreen()) << "the player still has to close it";
    run(10.0);
    EXPECT_TRUE(net->adOnScreen());
    // Takes effect within the call; no frame is needed before the ad is gone.
    EXPECT_TRUE(net->pressClose());
    EXPECT_FALSE(net->adOnScreen());
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(net->stats().closes, 1);
}

// At 1.5 pixels a point, 320 by 50 points become 480 by 75 pixels. Screen y grows upwards, so a
// strip at the bottom has its min.y at 0.
TEST_F(HouseAds, TheBannerIsA320By50PointStripAtTheBottomCentre) {
    start(true, false);
    untilLoaded();
    VelmoraAdManager::ShowBannerAd("Bottom");
    run(0.1);
    ASSERT_TRUE(net->bannerOnScreen());
    GameObject* strip = overlayPart("HouseBanner/Banner");
    ASSERT_NE(strip, nullptr);
    auto rect = strip->getComponent<RectTransform>()->screenRect();
    ASSERT_TRUE(rect);
    // 540 pixels across are 360 points: 1.5 pixels a point.
    EXPECT_NEAR(rect->size().x, 480.0f, 0.5f);
    EXPECT_NEAR(rect->size().y, 75.0f, 0.5f);
    EXPECT_NEAR(rect->center().x, 270.0f, 0.5f);
    EXPECT_NEAR(rect->min.y, 0.0f, 0.5f);
    VelmoraAd::Banner::Hide();
    run(0.1);
    EXPECT_FALSE(net->bannerOnScreen());
    EXPECT_EQ(overlayPart("HouseBanner"), nullptr);
}

TEST_F(HouseAds, AShowWithNoLoadedAdOrOverAnotherFails) {
    // Without autoClose nothing ends the first ad, so it is still up when the second is asked for.
    start(false, false);
    untilLoaded();
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool r) { answers.push_back(r); });
    run(0.1);
    ASSERT_TRUE(net->adOnScreen());
    // A second full-screen ad while the first is up.
    VelmoraAdManager::ShowInterstitialAd("WinForceAD");
    run(0.1);
    EXPECT_TRUE(log.contains("Tapsell.ShowAd.Error: another ad is on screen"));
    EXPECT_TRUE(net->adOnScreen());
    // The refused interstitial must not settle the rewarded ad's callback, which is still waiting.
    EXPECT_TRUE(answers.empty());
}

// Repeats the needed steps of start() by hand in order to leave out the startup hook. The rewarded
// zone is asked at about 1 s, so 1.5 s is enough to see the refusal.
TEST_F(HouseAds, NothingLoadsBeforeTheNetworkIsInitialised) {
    app::registerAllTypes(registry);
    world = std::make_unique<World>(registry);
    net = std::make_unique<HouseAdNetwork>(*world, false, true);
    AdNetwork::install(net.get());
    world->beginCreation();
    world->createObject("Ads")->addComponent<VelmoraAdManager>()->rewardedZone->zoneGoogle = "r";
    world->endCreation();
    run(1.5);
    EXPECT_TRUE(log.contains("Tapsell.requestRewardedVideo.Error: the ad network is not initialised"));
}

struct SpecCase {
    const char* name;
    const char* overrides;
    const char* error;  // empty: accepted
    // Tests list by this name, not by a dump of the case's bytes.
    friend void PrintTo(const SpecCase& c, std::ostream* os) { *os << c.name; }
};
class AdSpecs : public ::testing::TestWithParam<SpecCase> {};

TEST_P(AdSpecs, ASpecIsTakenOrRefusedByName) {
    HouseAdSettings s;
    std::string error;
    bool ok = s.applyOverrides(GetParam().overrides, error);
    // An empty expected text means the spec must be accepted. Otherwise the text needs to occur
    // somewhere in the message, so a case may quote just part of it.
    if (*GetParam().error == 0) {
        EXPECT_TRUE(ok) << error;
    } else {
        EXPECT_FALSE(ok);
        EXPECT_NE(error.find(GetParam().error), std::string::npos) << error;
    }
}

// "Several" also has a space after a semicolon, which must be tolerated.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdSpecs,
    ::testing::Values(SpecCase{"Fill", "fill=0", ""}, SpecCase{"Several", "fill=0.5; latency=2;reward_time=3", ""},
                      SpecCase{"Replies", "replies=open,close,reward", ""},
                      SpecCase{"FillAboveOne", "fill=1.5", "--ads fill: expected a share of requests from 0 to 1, got '1.5'"},
                      SpecCase{"NotANumber", "latency=soon", "--ads latency: expected seconds"},
                      SpecCase{"UnknownKey", "fil=1", "--ads: unknown setting 'fil'"},
                      SpecCase{"NoValue", "fill", "--ads: expected key=value, got 'fill'"},
                      SpecCase{"BadReply", "replies=open,skip", "--ads replies: expected a list of open, close"},
                      SpecCase{"BadError", "error=sometimes", "expected none, load or show"}),
    [](const auto& info) { return std::string(info.param.name); });

// Both calls work on the same settings: the second fill replaces 0.2 by 0.7, and a key with
// nothing after the equals sign empties the list of replies instead of being refused.
TEST(AdSpecValues, LaterSettingsGoOverEarlierOnes) {
    HouseAdSettings s;
    std::string error;
    ASSERT_TRUE(s.applyOverrides("fill=0.2;replies=open,close", error));
    ASSERT_TRUE(s.applyOverrides("fill=0.7;replies=", error));
    EXPECT_DOUBLE_EQ(s.fillRate, 0.7);
    EXPECT_TRUE(s.replies.empty());
}

}  // namespace
}  // namespace sr::test
