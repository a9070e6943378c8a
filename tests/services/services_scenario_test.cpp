// The program as it runs: the services start with the first scene, and a run that quits leaves
// its notifications scheduled in the data folder for the next launch and the listing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "apps/stackrunner/game_app.h"
#include "engine/core/game_object.h"
#include "engine/prefs/prefs_store.h"
#include "engine/ui/button.h"
#include "platform/sdk/analytics_standins.h"
#include "platform/sdk/notification_store.h"
#include "platform/sdk/service_standins.h"

namespace sr::test {
namespace {

namespace fs = std::filesystem;

class HeadlessRun : public ::testing::Test {
protected:
    HeadlessRun() {
        dir = fs::temp_directory_path() / ("sr_services_run_" + std::to_string(::getpid()) + "_" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
    }
    ~HeadlessRun() override {
        ::unsetenv("SR_APP_SERVICES_FAULT");
        fs::remove_all(dir);
    }
    // Runs the shipped start scene for a while, with time for the dependency check, then quits.
    nlohmann::json run(bool waitForStartUp = true) {
        app::GameApp app;
        app::Options o;
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = dir.string();
        std::string error;
        EXPECT_TRUE(app.start(o, error)) << error;
        for (int i = 0; i < 10; ++i) app.frame(1.0f / 60.0f);
        // The check takes a quarter of a second of real time; a loaded machine may take longer.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(waitForStartUp ? 10 : 1);
        do {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            app.frame(1.0f / 60.0f);
        } while (!app.report().at("app_services_initialized").get<bool>() && std::chrono::steady_clock::now() < until);
        nlohmann::json report = app.report();
        EXPECT_TRUE(app.finish(error)) << error;
        return report;
    }
    fs::path dir;
};

TEST_F(HeadlessRun, AQuitLeavesTheListScheduledInTheDataFolder) {
    nlohmann::json report = run();
    EXPECT_EQ(report.at("app_services_initialized"), true);

    sdk::StoredNotifications::Contents c;
    std::string error;
    ASSERT_TRUE(sdk::StoredNotifications::load(dir / sdk::StoredNotifications::kFileName, c, error)) << error;
    ASSERT_EQ(c.channels.size(), 1u);
    EXPECT_EQ(c.channels[0].id, "stackrunner_channel");
    ASSERT_EQ(c.scheduled.size(), 3u);
    using namespace std::chrono;
    auto first = c.scheduled[0].notification.fireTime;
    EXPECT_EQ(c.scheduled[1].notification.fireTime - first, hours{24});
    EXPECT_EQ(c.scheduled[2].notification.fireTime - first, hours{72});
    hh_mm_ss<milliseconds> hms{first - floor<days>(first)};
    EXPECT_EQ(hms.hours().count(), 18);
    EXPECT_LE(hms.minutes().count(), 30);
    EXPECT_GT(first, systemLocalNow());

    // The shipped icons are found by the listing.
    std::ostringstream out, err;
    EXPECT_EQ(sdk::listNotifications(dir, sdk::ServiceStandIns::iconDir(SR_CONTENT_DIR), systemLocalNow(), out, err), 0);
    EXPECT_NE(out.str().find("3 notifications scheduled"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("icons: small icon_0, large icon_1\n"), std::string::npos) << out.str();

    // The next launch withdraws them at start and schedules them again at quit.
    run();
    ASSERT_TRUE(sdk::StoredNotifications::load(dir / sdk::StoredNotifications::kFileName, c, error)) << error;
    EXPECT_EQ(c.scheduled.size(), 3u);
}

TEST_F(HeadlessRun, AFaultedAppServicesStartLeavesThemUninitializedAndTheGameRunning) {
    ::setenv("SR_APP_SERVICES_FAULT", "dependencies missing", 1);
    nlohmann::json report = run(false);
    EXPECT_EQ(report.at("app_services_initialized"), false);
    EXPECT_GT(report.at("frames").get<int>(), 20) << "frames went on for a second after the check faulted";
}

TEST_F(HeadlessRun, WinningLevelFourAndGoingOnQueuesTheLevelFiveMilestoneOnce) {
    fs::create_directories(dir);
    { PrefsStore(dir).setInt("CurrentLevel", 4); }
    auto owned = std::make_unique<app::GameApp>();
    app::GameApp& app = *owned;
    app::Options o;
    o.headless = true;
    o.contentDir = SR_CONTENT_DIR;
    o.dataDir = dir.string();
    // Start the run with a tap, then win at once (the space key), as the gameplay scenarios do.
    fs::create_directories(dir / "script");
    std::string script = (dir / "script" / "input.json").string();
    std::ofstream(script) << nlohmann::json::array({{{"t", 2.0}, {"type", "down"}, {"x", 540}, {"y", 1200}},
                                                    {{"t", 2.05}, {"type", "up"}, {"x", 540}, {"y", 1200}},
                                                    {{"t", 2.5}, {"type", "key"}, {"key", "space"}}})
                                .dump();
    o.inputFile = script;
    std::string error;
    ASSERT_TRUE(app.start(o, error)) << error;
    auto seconds = [&](double s) {
        for (int i = 0; i < int(s * 60 + 0.5); ++i) app.frame(1.0f / 60.0f);
    };
    seconds(6.5);
    ASSERT_EQ(app.report().at("outcome"), "win");
    EXPECT_EQ(app.report().at("level"), 4);
    GameObject* next = app.world().find("HUD/WinPanel/Card/Buttons/NextBtn");
    ASSERT_TRUE(next && next->activeInHierarchy()) << "the win panel offers the next level";
    next->getComponent<Button>()->click();
    seconds(1.5);
    EXPECT_EQ(app.report().at("level"), 5);
    ASSERT_TRUE(app.finish(error)) << error;
    owned.reset();  // every queued event is on disk once the SDKs are gone

    sdk::EventOutbox box(dir / sdk::OutboxAttribution::kFileName);
    std::vector<std::string> tokens;
    for (auto& line : box.lines()) {
        auto j = nlohmann::json::parse(line);
        EXPECT_EQ(j.at("app_id"), "qkfzbmwnhtrpxya");
        tokens.push_back(j.at("token"));
    }
    // The boot scene's level-5 pair; an interstitial after the win would add its open pair.
    std::vector<std::string> milestones;
    for (auto& t : tokens)
        if (t == "lvfxa" || t == "muyob") milestones.push_back(t);
    EXPECT_EQ(milestones, (std::vector<std::string>{"lvfxa", "muyob"})) << nlohmann::json(tokens).dump();
}

TEST_F(HeadlessRun, TheInterstitialAfterAWinQueuesTheFullScreenOpenPairOnce) {
    fs::create_directories(dir);
    std::vector<std::string> tokens;
    {
        app::GameApp app;
        app::Options o;
        o.headless = true;
        o.contentDir = SR_CONTENT_DIR;
        o.dataDir = dir.string();
        o.ads = {"latency=0.1"};  // the house ads fill quickly, so one is loaded by the win
        std::string script = (dir / "input.json").string();
        std::ofstream(script) << nlohmann::json::array({{{"t", 4.0}, {"type", "down"}, {"x", 540}, {"y", 1200}},
                                                        {{"t", 4.05}, {"type", "up"}, {"x", 540}, {"y", 1200}},
                                                        {{"t", 4.5}, {"type", "key"}, {"key", "space"}}})
                                    .dump();
        o.inputFile = script;
        std::string error;
        ASSERT_TRUE(app.start(o, error)) << error;
        for (int i = 0; i < 9 * 60; ++i) app.frame(1.0f / 60.0f);
        ASSERT_EQ(app.report().at("outcome"), "win");
        ASSERT_TRUE(app.report().at("ads").at("ad_on_screen").get<bool>()) << app.report().at("ads").dump();
        ASSERT_TRUE(app.finish(error)) << error;
    }
    for (auto& line : sdk::EventOutbox(dir / sdk::OutboxAttribution::kFileName).lines())
        tokens.push_back(nlohmann::json::parse(line).at("token"));
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "yrcfl"), 1) << nlohmann::json(tokens).dump();
    EXPECT_EQ(std::count(tokens.begin(), tokens.end(), "sbvim"), 1) << nlohmann::json(tokens).dump();
    auto first = std::find(tokens.begin(), tokens.end(), "yrcfl");
    ASSERT_NE(first, tokens.end());
    ASSERT_NE(first + 1, tokens.end());
    EXPECT_EQ(*(first + 1), "sbvim") << "the pair in order";
}

}  // namespace
}  // namespace sr::test
