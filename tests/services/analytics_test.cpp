// The analytics events: which tokens each operation sends and in what order, who receives them
// when managers come and go, and what happens with no manager at all.

#include <gtest/gtest.h>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "fakes.h"
#include "game/game_types.h"
#include "game/levels/game_manager.h"
#include "game/services/monetization_tools_manager.h"

namespace sr::test {
namespace {

// The lambda runs only on the first call, so the game types are registered once and the tests of
// this file share one registry, each with a World of its own.
TypeRegistry& registry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        registerGameTypes(reg);
        return reg;
    }();
    return r;
}

// Every token names its field, so a wrong field or order shows in the failure.
MonetizationToolsManager* addManager(World& world, const std::string& prefix) {
    // The prefix tells two managers apart: with "second." the banner-show pair reads
    // "second.bannerShow", "second.bannerShowU". An empty prefix leaves the bare names that the
    // case table below expects.
    GameObject* o = world.createObject(prefix + "Analytics");
    auto* m = o->addComponent<MonetizationToolsManager>();
    m->metrixAppID = prefix + "app";
    m->lowerbanner_show_ad_ID = prefix + "bannerShow";
    m->lowerbanner_show_ad_unique_ID = prefix + "bannerShowU";
    m->lowerbanner_click_ad_ID = prefix + "bannerClick";
    m->lowerbanner_click_ad_unique_ID = prefix + "bannerClickU";
    m->cross_show_ad_ID = prefix + "crossShow";
    m->cross_show_ad_unique_ID = prefix + "crossShowU";
    m->cross_click_ad_ID = prefix + "crossClick";
    m->cross_click_ad_unique_ID = prefix + "crossClickU";
    m->level_5_end_ID = prefix + "l5";
    m->level_5_end_unique_ID = prefix + "l5U";
    m->level_10_end_ID = prefix + "l10";
    m->level_10_end_unique_ID = prefix + "l10U";
    m->level_20_end_ID = prefix + "l20";
    m->level_20_end_unique_ID = prefix + "l20U";
    m->level_50_end_ID = prefix + "l50";
    m->level_50_end_unique_ID = prefix + "l50U";
    return m;
}

// Member order matters here. The recorders are declared before `installed`, so they exist when the
// set is installed. `installed` is declared last and so destroyed first: the SDKs are withdrawn
// while the recorders they point to, and the world, are still alive.
class Analytics : public ::testing::Test {
protected:
    Analytics() : world(registry()), installed(makeSdks()) {}
    ServiceSdks makeSdks() {
        sdks.attribution = &attribution;
        sdks.analytics = &analytics;
        return sdks;
    }
    RecordingAttribution attribution;
    RecordingAnalytics analytics;
    ServiceSdks sdks;
    World world;
    InstalledSdks installed;
};

// `send` is a plain function pointer because the events are static calls that find the manager
// themselves; a row carries no instance.
struct EventCase {
    const char* name;
    void (*send)();
    std::vector<std::string> tokens;
};

TEST_F(Analytics, EachEventSendsItsTwoTokensInOrder) {
    addManager(world, "");
    const EventCase cases[] = {
        {"BannerAdShowEvent", &MonetizationToolsManager::BannerAdShowEvent, {"bannerShow", "bannerShowU"}},
        {"BannerAdClickEvent", &MonetizationToolsManager::BannerAdClickEvent, {"bannerClick", "bannerClickU"}},
        {"CrossAdShowEvent", &MonetizationToolsManager::CrossAdShowEvent, {"crossShow", "crossShowU"}},
        {"CrossAdClickEvent", &MonetizationToolsManager::CrossAdClickEvent, {"crossClick", "crossClickU"}},
        {"Level_5_End_Event", &MonetizationToolsManager::Level_5_End_Event, {"l5", "l5U"}},
        {"Level_10_End_Event", &MonetizationToolsManager::Level_10_End_Event, {"l10", "l10U"}},
        {"Level_20_End_Event", &MonetizationToolsManager::Level_20_End_Event, {"l20", "l20U"}},
        {"Level_50_End_Event", &MonetizationToolsManager::Level_50_End_Event, {"l50", "l50U"}},
    };
    for (const auto& c : cases) {
        // Without this the tokens of the earlier rows would still be in the list, and the
        // comparison is against one pair only.
        attribution.events.clear();
        c.send();
        // Comparing the whole list catches a missing token, an extra one and a swapped pair alike.
        EXPECT_EQ(attribution.events, c.tokens) << c.name;
    }
}

TEST_F(Analytics, StartsBothSdksOnceBeforeTheFirstFrame) {
    addManager(world, "");
    EXPECT_TRUE(attribution.started.empty()) << "not at creation";
    // Two frames, so that a start repeated on each frame would show as a second app id or as a
    // count of 2.
    world.frame(0.02f);
    world.frame(0.02f);
    EXPECT_EQ(attribution.started, std::vector<std::string>{"app"});
    EXPECT_EQ(analytics.initialized, 1);
}

TEST_F(Analytics, EmptyTokensArePassedOnUnchanged) {
    auto* m = addManager(world, "");
    // The pair keeps its length: the empty token still arrives as the second event instead of
    // being skipped.
    m->cross_show_ad_unique_ID.clear();
    MonetizationToolsManager::CrossAdShowEvent();
    EXPECT_EQ(attribution.events, (std::vector<std::string>{"crossShow", ""}));
}

TEST_F(Analytics, TheNextLevelStepSendsAMilestonePairOnlyWhenItReachesFiveTenTwentyOrFifty) {
    addManager(world, "");
    world.setSceneList({"boot", "level", "generated"});
    // The loader only reports success, so the level steps need no scene content.
    world.setSceneLoader([](World&, int) { return true; });
    auto* gm = world.createObject("GameManager")->addComponent<GameManager>();
    std::vector<std::string> all;
    // The loop sets the level just finished, and the milestone belongs to the level reached.
    // Finishing 4 reaches 5 and sends "l5", "l5U"; finishing 5 reaches 6 and sends nothing.
    // Running to 60 goes past the last milestone, so a pair sent again after 50 would show.
    for (int finished = 1; finished <= 60; ++finished) {
        attribution.events.clear();
        gm->CurrentLevelIndex = finished;
        gm->LoadNextLevel();
        const int reached = finished + 1;
        std::vector<std::string> expected;
        if (reached == 5 || reached == 10 || reached == 20 || reached == 50)
            expected = {"l" + std::to_string(reached), "l" + std::to_string(reached) + "U"};
        EXPECT_EQ(attribution.events, expected) << "finishing level " << finished;
        all.insert(all.end(), attribution.events.begin(), attribution.events.end());
    }
    // Over the whole run each pair goes out once, in rising order.
    EXPECT_EQ(all, (std::vector<std::string>{"l5", "l5U", "l10", "l10U", "l20", "l20U", "l50", "l50U"}));
}

TEST_F(Analytics, ALaterCopyTakesOverAndSurvivesSceneLoads) {
    world.setSceneList({"a", "b"});
    world.setSceneLoader([](World&, int) { return true; });
    addManager(world, "first.");
    world.frame(0.02f);
    // The second manager arrives after the first has already run a frame, and the scene changes
    // before the second has run one. The static call below must still reach the second alone: one
    // pair, with its prefix.
    addManager(world, "second.");
    world.loadSceneNow(1);
    world.frame(0.02f);
    MonetizationToolsManager::BannerAdShowEvent();
    EXPECT_EQ(attribution.events, (std::vector<std::string>{"second.bannerShow", "second.bannerShowU"}));
}

TEST_F(Analytics, WithNoManagerEventsDoNothingAndSaySoOnce) {
    LogCapture log;
    MonetizationToolsManager::CrossAdShowEvent();
    MonetizationToolsManager::Level_5_End_Event();
    MonetizationToolsManager::BannerAdShowEvent();
    EXPECT_TRUE(attribution.events.empty());
    // Three different events share one message; the count is not kept per event.
    EXPECT_EQ(log.count("MonetizationToolsManager not initialized!"), 1u);
    // The next-level step goes on as if the event had been sent.
    world.setSceneList({"boot", "level", "generated"});
    world.setSceneLoader([](World&, int) { return true; });
    auto* gm = world.createObject("GameManager")->addComponent<GameManager>();
    // Going from 4 to 5 is a milestone step, so it tries to send the level 5 pair with no manager
    // there. The index must still move on and the load stay queued, and the message count below
    // must stay at 1.
    gm->CurrentLevelIndex = 4;
    gm->LoadNextLevel();
    EXPECT_EQ(gm->CurrentLevelIndex, 5);
    EXPECT_TRUE(world.sceneLoadPending());
    EXPECT_EQ(log.count("MonetizationToolsManager not initialized!"), 1u);

    // Once the manager is gone again the next call says so again, once.
    auto* m = addManager(world, "");
    // With a manager present the pair goes out again, so the earlier silent calls have not
    // switched events off for good.
    MonetizationToolsManager::CrossAdShowEvent();
    EXPECT_EQ(attribution.events.size(), 2u);
    world.destroy(&m->gameObject());
    // A frame passes between the destroy and the next call, so nothing here depends on what an
    // event does within the frame of the destroy.
    world.frame(0.02f);
    attribution.events.clear();
    // Drops the earlier message, so the count of 1 below comes from the two calls that follow.
    log.clear();
    MonetizationToolsManager::CrossAdShowEvent();
    MonetizationToolsManager::CrossAdShowEvent();
    EXPECT_TRUE(attribution.events.empty());
    EXPECT_EQ(log.count("MonetizationToolsManager not initialized!"), 1u);
}

}  // namespace
}  // namespace sr::test
