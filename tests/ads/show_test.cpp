// Shows: the gate, the dispatcher, the banner, and what the four replies of one show decide.

#include <algorithm>
#include <optional>

#include "ads_fixture.h"
#include "game/services/monetization_tools_manager.h"
#include "game/services/service_sdks.h"

namespace sr::test {
namespace {

using State = VelmoraAd::Zone::State;
using Place = VelmoraAd::AdPlace;

// Records every event of the wrapper as one line.
struct EventLog {
    std::vector<std::string> lines;
    // The handlers capture this, so the log must stay where it was built: a copy would receive no
    // events of its own. Create it after the loading phase and before the show under test.
    EventLog() {
        VelmoraAd::OnOpened.subscribe([this](const Place& p) { lines.push_back("opened " + p.name); });
        VelmoraAd::OnOpenFailed.subscribe([this](const Place& p) { lines.push_back("open failed " + p.name); });
        VelmoraAd::OnClosed.subscribe([this](const Place& p, bool rewarded) {
            lines.push_back(std::string("closed ") + p.name + (rewarded ? " rewarded" : ""));
        });
    }
};

class ShowTest : public AdsTest {
protected:
    // A facade whose zones have all loaded.
    VelmoraAdManager* loaded() {
        VelmoraAdManager* m = makeFacade();
        // The run must come before the replies, because there is nothing to answer until all three
        // visits, the last at 2.1 s, have stored their requests.
        run(2.1);
        loadAll();
        return m;
    }
    std::vector<std::optional<bool>> answers;
    // Each call of the returned function appends one entry, so the size of the list tells how
    // often the caller was answered and its order tells when. The function refers to this fixture
    // and must not outlive it.
    VelmoraAd::Callback recordAnswer() {
        return [this](bool r) { answers.push_back(r); };
    }
};

// Every ordered choice of distinct replies for one show, from one reply to all four.
struct ReplyOrder {
    std::vector<std::string> replies;
    // Tests list by the replies in order, not by a dump of the case's bytes.
    friend void PrintTo(const ReplyOrder& o, std::ostream* os) {
        for (size_t i = 0; i < o.replies.size(); ++i) *os << (i ? " " : "") << o.replies[i];
    }
};
// Each mask from 1 to 15 picks a non-empty subset of the four replies, and every ordering of that
// subset becomes a case. That makes 4 single replies, 12 pairs, 24 triples and 24 full orders, 64
// cases in total.
std::vector<ReplyOrder> everyReplyOrder() {
    const std::vector<std::string> all{"open", "close", "reward", "error"};
    std::vector<ReplyOrder> out;
    for (unsigned mask = 1; mask < 16; ++mask) {
        std::vector<std::string> chosen;
        for (unsigned i = 0; i < 4; ++i)
            if (mask & (1u << i)) chosen.push_back(all[i]);
        // The permutation loop reaches every order only when it starts from the sorted one. Mask 3
        // picks open then close, which is already the last permutation; unsorted, the order close,
        // open would be lost.
        std::sort(chosen.begin(), chosen.end());
        // The body runs before the first step, so the sorted order itself is kept and a single
        // reply still yields its one case.
        do out.push_back({chosen});
        while (std::next_permutation(chosen.begin(), chosen.end()));
    }
    return out;
}
// Joins the replies with underscores, as in open_close_reward. The test framework accepts only
// letters, digits and underscores here and needs each name to be unique, which distinct orders
// give.
std::string orderName(const ::testing::TestParamInfo<ReplyOrder>& info) {
    std::string n;
    for (auto& r : info.param.replies) n += (n.empty() ? "" : "_") + r;
    return n;
}

class ReplyOrderTest : public ShowTest, public ::testing::WithParamInterface<ReplyOrder> {};

// Sends one order of replies to a single show while building the expected events beside it. For
// open, close, reward the lines are "opened Skip AD" and "closed Skip AD", the caller gets one
// false and the zone goes idle; the reward comes too late to change any of it.
TEST_P(ReplyOrderTest, TheCallerIsAnsweredAtMostOnceAndTrueOnlyWhenTheRewardCameFirst) {
    VelmoraAdManager* m = loaded();
    EventLog events;
    VelmoraAdManager::ShowRewardedAd("Skip AD", recordAnswer());
    ASSERT_EQ(net.shows.size(), 1u);
    EXPECT_EQ(net.shows[0].zoneId, "rewarded-zone");
    EXPECT_TRUE(answers.empty()) << "nothing is answered before the network replies";
    EXPECT_EQ(m->rewardedZone->CurrentState, State::Ready) << "ready while the ad is up";

    // Events follow the replies: every open raises OnOpened; the first terminal reply decides.
    std::string firstTerminal;
    std::vector<std::string> expected;
    for (auto& r : GetParam().replies) {
        auto& s = net.shows[0];
        if (r == "open") s.onOpen("rewarded-zone");
        if (r == "close") s.onClose("rewarded-zone");
        if (r == "reward") s.onReward("rewarded-zone");
        if (r == "error") s.onError({"rewarded-zone", "player gone"});
        if (r == "open") expected.push_back("opened Skip AD");
        // An open is never terminal, so it leaves the decision untouched and has already added its
        // line above, even when it arrives after the ad was decided. A second terminal reply adds
        // no event.
        if (r == "open" || !firstTerminal.empty()) continue;
        firstTerminal = r;
        expected.push_back(r == "close" ? "closed Skip AD" : r == "reward" ? "closed Skip AD rewarded" : "open failed Skip AD");
    }

    EXPECT_EQ(events.lines, expected);
    // Only the case with a lone open ends here: the ad counts as still up, so the caller keeps
    // waiting and the zone stays ready.
    if (firstTerminal.empty()) {
        EXPECT_TRUE(answers.empty());
        EXPECT_EQ(m->rewardedZone->CurrentState, State::Ready);
    } else {
        ASSERT_EQ(answers.size(), 1u);
        // A close or an error in first place answers false, even if a reward follows it.
        EXPECT_EQ(*answers[0], firstTerminal == "reward");
        EXPECT_EQ(m->rewardedZone->CurrentState, State::Idle);
    }
    // Every reply writes its line, also the ones that decide nothing.
    for (auto& r : GetParam().replies) {
        const char* line = r == "open"     ? "Tapsell.ShowAd.OnOpenAd: rewarded-zone"
                           : r == "close"  ? "Tapsell.ShowAd.OnCloseAd: rewarded-zone"
                           : r == "reward" ? "Tapsell.ShowAd.OnRewarded: rewarded-zone"
                                           : "Tapsell.ShowAd.Error: player gone";
        EXPECT_EQ(log.count(line), 1u) << line;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryOrder, ReplyOrderTest, ::testing::ValuesIn(everyReplyOrder()), orderName);

TEST_F(ShowTest, ALateReplyLeavesAZoneLoadedAgainAlone) {
    VelmoraAdManager* m = loaded();
    EventLog events;
    VelmoraAdManager::ShowRewardedAd("Skip AD", recordAnswer());
    net.shows[0].onReward("rewarded-zone");
    // The reward made the zone idle, so the visit at 4.1 s may request it again. The run goes on
    // to 5.1 s.
    run(3.0);  // the loader asks again while the ad is still on screen
    ASSERT_EQ(net.count("rewarded"), 2);
    net.last("rewarded")->onLoaded("rewarded-zone");
    ASSERT_TRUE(VelmoraAdManager::IsRewardedAdReady());
    // These two replies belong to the first show, which the reward already decided. Acting on them
    // would set the zone idle and throw away the ad that has just loaded.
    net.shows[0].onClose("rewarded-zone");
    net.shows[0].onError({"rewarded-zone", "late"});
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{true}));
    EXPECT_TRUE(VelmoraAdManager::IsRewardedAdReady()) << "the new ad is still there to show";
    EXPECT_EQ(events.lines, (std::vector<std::string>{"closed Skip AD rewarded"}));
    (void)m;
}

TEST_F(ShowTest, AShowFromAZoneThatIsNotLoadedFailsAtOnce) {
    makeFacade();
    run(1.1);  // the rewarded zone is loading
    EventLog events;
    VelmoraAdManager::ShowRewardedAd("GemCollect", recordAnswer());
    // The answer arrives inside the show call itself, with no reply from the network, so callers
    // must be ready for their callback to run before the call returns.
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{false}));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"open failed GemCollect"}));
    EXPECT_TRUE(log.contains("VelmoraAd.ShowAd: rewarded-zone"));
    EXPECT_TRUE(net.shows.empty());
    // An interstitial while loading: the line and the event, nothing else.
    events.lines.clear();
    // This brings the clock to 2.1 s, where the interstitial is requested and, with no reply sent,
    // stays loading.
    run(1.0);
    VelmoraAdManager::ShowInterstitialAd("WinForceAD");
    EXPECT_EQ(events.lines, (std::vector<std::string>{"open failed WinForceAD"}));
    EXPECT_TRUE(log.contains("VelmoraAd.ShowAd: interstitial-zone"));
    EXPECT_TRUE(net.shows.empty());
}

TEST_F(ShowTest, AnInterstitialShowsFromItsOwnZoneWithoutACallback) {
    VelmoraAdManager* m = loaded();
    EXPECT_TRUE(VelmoraAdManager::IsInterstitialAdReady());
    VelmoraAdManager::ShowInterstitialAd("WinForceAD");
    ASSERT_EQ(net.shows.size(), 1u);
    EXPECT_EQ(net.shows[0].zoneId, "interstitial-zone");
    // A close frees the zone even though nobody waits for an answer, which lets the loader fill it
    // again.
    net.shows[0].onClose("interstitial-zone");
    EXPECT_EQ(m->interstitialZone->CurrentState, State::Idle);
    EXPECT_TRUE(VelmoraAdManager::IsRewardedAdReady()) << "other zones are untouched";
}

TEST_F(ShowTest, TheGatePatternIsReadAtIndexAndOnlyAPassingShowAdvancesIt) {
    loaded();
    // No entries: never active.
    auto none = std::make_shared<Place>(Place::Type::Rewarded, "none", 0);
    EXPECT_FALSE(none->IsActive());
    // The rewarded zone is loaded at this point, so the false can only come from the gate. The
    // refusal also leaves the index at 0.
    VelmoraAd::Show(none, recordAnswer());
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{false}));
    EXPECT_EQ(none->Index, 0);

    // true, false, true: the first show passes, then the gate keeps reading the false entry.
    answers.clear();
    auto p = std::make_shared<Place>(Place::Type::Rewarded, "pattern", 3);
    // The gate reads the entry at the index. Index 0 is true, so the first show passes and moves
    // it to 1; entry 1 is false, and since a refusal does not advance, the place stays blocked
    // until something else sets the index.
    p->active = {true, false, true};
    VelmoraAd::Show(p, recordAnswer());
    EXPECT_EQ(p->Index, 1);
    EXPECT_EQ(net.shows.size(), 1u);
    // The passing show wrote its own lines, which would spoil the check that refusals are silent.
    log.clear();
    VelmoraAd::Show(p, recordAnswer());
    VelmoraAd::Show(p, recordAnswer());
    EXPECT_EQ(p->Index, 1);
    EXPECT_EQ(net.shows.size(), 1u);
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{false, false}));
    EXPECT_EQ(log.count("VelmoraAd."), 0u) << "a refusal writes nothing";
    // Set from outside, the index moves the gate on.
    p->Index = 2;
    EXPECT_TRUE(p->IsActive());
    // The index has to land on one of the true entries. Merely dropping the sign would read entry
    // 1, which is false.
    p->Index = -1;
    EXPECT_TRUE(p->IsActive()) << "a negative index wraps like any other";
}

TEST_F(ShowTest, ARefusalByOnPreOpenAnswersFalseAndLeavesEverythingAsItWas) {
    loaded();
    EventLog events;
    std::vector<std::string> asked;
    // The predicate is a single assigned function whose return value decides, unlike the events,
    // which take several subscribers.
    VelmoraAd::OnPreOpen = [&](const Place& p) {
        asked.push_back(p.name);
        return false;
    };
    auto p = std::make_shared<Place>(Place::Type::Rewarded, "Skip AD", 1);
    log.clear();
    VelmoraAd::Show(p, recordAnswer());
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{false}));
    EXPECT_EQ(asked, (std::vector<std::string>{"Skip AD"}));
    EXPECT_EQ(p->Index, 0);
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(log.lines().size(), 0u);
    // An inactive place is not put to the predicate at all.
    auto off = std::make_shared<Place>(Place::Type::Rewarded, "off", 0);
    // The gate is checked before the predicate, so the list of asked places stays at one. A
    // refused show also accepts a null callback.
    VelmoraAd::Show(off, nullptr);
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(ShowTest, ABannerShowDisplaysTheLoadedBannerAndFreesItsZone) {
    VelmoraAdManager* m = loaded();
    EventLog events;
    auto p = std::make_shared<Place>(Place::Type::Banner, "Bottom", 1);
    // A banner needs no reply: the show displays it, raises the opened event and sets the zone
    // idle within the call, so the next visit can request another.
    VelmoraAd::Show(p, recordAnswer());
    EXPECT_EQ(net.bannersDisplayed, 1);
    EXPECT_EQ(m->bannerZone->CurrentState, State::Idle);
    EXPECT_TRUE(log.contains("VelmoraAd.Banner.Show: banner-zone"));
    EXPECT_EQ(events.lines, (std::vector<std::string>{"opened Bottom"}));
    EXPECT_TRUE(answers.empty()) << "a banner never calls back";

    // Not loaded now: only the failure event, and the place's index still advances.
    events.lines.clear();
    // With one entry the index 1 wraps to 0, so the gate passes again and the index becomes 2
    // before the idle zone makes the show fail. The index thus counts shows let through, not
    // banners displayed.
    VelmoraAd::Show(p, recordAnswer());
    EXPECT_EQ(events.lines, (std::vector<std::string>{"open failed Bottom"}));
    EXPECT_EQ(p->Index, 2);
    EXPECT_EQ(net.bannersDisplayed, 1);
    EXPECT_TRUE(answers.empty());

    VelmoraAd::Banner::Hide();
    EXPECT_EQ(net.bannersHidden, 1);
    EXPECT_TRUE(log.contains("VelmoraAd.Banner.Hide: banner-zone"));
    EXPECT_EQ(m->bannerZone->CurrentState, State::Idle);
}

// Keeps the tokens in the order they were sent, which is what shows that the plain id goes out
// before the unique one.
struct TokenSink : AttributionSdk {
    std::vector<std::string> tokens;
    void start(const Config&) override {}
    void newEvent(const std::string& token) override { tokens.push_back(token); }
};

TEST_F(ShowTest, AnOpenedFullScreenAdAndADisplayedBannerGoToAnalytics) {
    TokenSink sink;
    ServiceSdks sdks;
    sdks.attribution = &sink;
    ServiceSdks::install(&sdks);
    world->beginCreation();
    auto* mt = world->createObject("Analytics")->addComponent<MonetizationToolsManager>();
    mt->cross_show_ad_ID = "cross";
    mt->cross_show_ad_unique_ID = "cross-u";
    mt->lowerbanner_show_ad_ID = "banner";
    mt->lowerbanner_show_ad_unique_ID = "banner-u";
    world->endCreation();
    loaded();
    VelmoraAdManager::ShowRewardedAd("Skip AD", nullptr);
    net.shows[0].onOpen("rewarded-zone");
    // The error after the open adds no token, and it must cope with the null callback given to the
    // show.
    net.shows[0].onError({"rewarded-zone", "gone"});
    VelmoraAdManager::ShowBannerAd("Bottom");
    // The SDK set and the sink are locals, so they have to be uninstalled before they go out of
    // scope.
    ServiceSdks::install(nullptr);
    EXPECT_EQ(sink.tokens, (std::vector<std::string>{"cross", "cross-u", "banner", "banner-u"}));
}

TEST_F(ShowTest, APlaceOfNoKnownKindShowsNothing) {
    loaded();
    EventLog events;
    auto p = std::make_shared<Place>(static_cast<Place::Type>(7), "odd", 1);
    // Unlike a gate refusal, which answers false, an unknown kind leaves the caller without any
    // answer and does not advance the index.
    VelmoraAd::Show(p, recordAnswer());
    EXPECT_TRUE(answers.empty());
    EXPECT_TRUE(events.lines.empty());
    EXPECT_EQ(p->Index, 0);
}

// By the time the callback runs, the zone is already idle, so the nested show fails at once and
// answers false without reaching the network. Freeing the zone after the callback instead would
// let the nested call find it still ready.
TEST_F(ShowTest, ACallbackMayShowTheNextAdAtOnce) {
    loaded();
    VelmoraAdManager::ShowRewardedAd("Skip AD", [&](bool r) {
        // The outer answer is recorded before the nested show, because that show answers during
        // the call; the other way round the list would read false, true.
        answers.push_back(r);
        VelmoraAdManager::ShowRewardedAd("Skip AD", recordAnswer());
    });
    net.shows[0].onReward("rewarded-zone");
    EXPECT_EQ(answers, (std::vector<std::optional<bool>>{true, false})) << "the zone is empty by then";
    // The close belongs to the first show, which is already decided, so neither callback runs
    // again.
    net.shows[0].onClose("rewarded-zone");
    EXPECT_EQ(answers.size(), 2u);
}

}  // namespace
}  // namespace sr::test
