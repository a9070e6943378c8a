// The SDK stand-ins the desktop program installs: the event outboxes and the notification store
// in the data folder, and the `notifications` listing.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "platform/sdk/analytics_standins.h"
#include "platform/sdk/notification_store.h"
#include "platform/sdk/service_standins.h"

namespace sr::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono;

// The process id and the test name in the path keep tests run side by side out of each other's
// folder, and a folder left by an earlier run is cleared first. icon_0.png exists but holds only
// the text "png", and icon_1 is absent: the listing reports the second as missing, and the
// validation test counts on both.
class DataDir : public ::testing::Test {
protected:
    DataDir() {
        dir = fs::temp_directory_path() /
              ("sr_standins_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "icons");
        std::ofstream(dir / "icons" / "icon_0.png") << "png";
    }
    ~DataDir() override { fs::remove_all(dir); }
    fs::path dir;
};

LocalMillis at(int d, int h, int m, int s, int ms = 0) {
    return LocalMillis(local_days{year{2026} / December / day{unsigned(d)}}.time_since_epoch()) + hours{h} +
           minutes{m} + seconds{s} + milliseconds{ms};
}

TEST_F(DataDir, AttributionQueuesOneLinePerEventAfterStartWithTimeAppIdAndToken) {
    {
        sdk::OutboxAttribution a(dir);
        // Dropped, since there is no app id to queue it under yet: the count of lines further down
        // leaves no room for it.
        a.newEvent("before start");
        a.start({"app-1"});
        a.newEvent("tok1");
        a.newEvent("");
    }
    // A later launch appends to what is queued, after a line a crash cut short.
    { std::ofstream(dir / sdk::OutboxAttribution::kFileName, std::ios::app) << R"({"time":"2026-12)"; }
    // The file now ends in the middle of a line. The next event has to start on a line of its own,
    // or it would be joined to the fragment and neither could be parsed.
    sdk::OutboxAttribution again(dir);
    again.start({"app-1"});
    again.newEvent("tok2");
    auto lines = again.queuedLines();
    // Two events from the first launch, the fragment, and one event from the second launch.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[2], R"({"time":"2026-12)") << "the cut line stays apart";
    // The fragment is not valid JSON, and parsing it below would throw.
    lines.erase(lines.begin() + 2);
    std::vector<std::string> tokens;
    for (auto& l : lines) {
        auto j = nlohmann::json::parse(l);
        EXPECT_EQ(j.at("app_id"), "app-1");
        std::string t = j.at("time");
        // The length of a UTC time with milliseconds, such as 2026-12-24T18:00:40.125Z.
        EXPECT_EQ(t.size(), 24u) << t;
        EXPECT_EQ(t.back(), 'Z') << t;
        tokens.push_back(j.at("token"));
    }
    EXPECT_EQ(tokens, (std::vector<std::string>{"tok1", "", "tok2"}));
}

TEST_F(DataDir, TheOutboxDropsTheOldestLinesToStayUnderItsCap) {
    sdk::EventOutbox box(dir / "box.jsonl", 1024);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(box.append("app", "event-" + std::to_string(i)));
    EXPECT_LE(fs::file_size(dir / "box.jsonl"), 1024u);
    auto lines = box.lines();
    // Guards against trimming that throws away nearly everything. The loop below counts back from
    // the end: with 12 lines left, the first must be event-88 and the last event-99.
    ASSERT_GT(lines.size(), 5u);
    // What is left is the newest events, in order, every line whole.
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_EQ(nlohmann::json::parse(lines[i]).at("token"), "event-" + std::to_string(100 - lines.size() + i));
    // An event that could not fit even in an empty outbox must be refused before any older line is
    // dropped to make room for it.
    EXPECT_FALSE(box.append("app", std::string(2000, 'x'))) << "an event larger than the outbox";
    EXPECT_EQ(box.lines(), lines) << "is dropped alone";
}

TEST_F(DataDir, TheSecondAnalyticsSdkQueuesItsSessionStartOncePerLaunch) {
    sdk::OutboxAnalytics a(dir, {"key-9"});
    a.initialize();
    // A repeated call in the same launch must not queue a second session start.
    a.initialize();
    auto lines = a.queuedLines();
    ASSERT_EQ(lines.size(), 1u);
    auto j = nlohmann::json::parse(lines[0]);
    EXPECT_EQ(j.at("app_id"), "key-9");
    EXPECT_EQ(j.at("token"), "session_start");
}

TEST_F(DataDir, ScheduledNotificationsAndCancelsAreSeenByTheNextLaunch) {
    NotificationChannel ch;
    ch.id = "c_channel";
    ch.name = "c Channel";
    {
        sdk::StoredNotifications s(dir, dir / "icons");
        // An id of 0 means the notification was refused. It is not stored either: the reloaded
        // list below holds only the two later ones.
        EXPECT_EQ(s.sendNotification({"T", "B", "icon_0", "icon_1", at(24, 18, 0, 40)}, "c_channel"), 0)
            << "no such channel yet";
        s.registerChannel(ch);
        // Registering the same id again must not add a second channel; the next launch finds one.
        s.registerChannel(ch);
        EXPECT_GT(s.sendNotification({"T", "B", "icon_0", "icon_1", at(24, 18, 0, 40, 125)}, "c_channel"), 0);
        EXPECT_GT(s.sendNotification({"T2", "B2", "icon_0", "icon_1", at(23, 18, 5, 0)}, "c_channel"), 0);
    }
    {
        // A new object on the same folder stands for the next launch, so what it sees has come
        // from disk.
        sdk::StoredNotifications s(dir, dir / "icons");
        ASSERT_EQ(s.channels().size(), 1u);
        auto list = s.scheduled();
        ASSERT_EQ(list.size(), 2u);
        // The stored list keeps the order of sending, so the 24th comes first, with its 125
        // milliseconds. The listing below sorts by fire time instead and prints whole seconds.
        EXPECT_EQ(list[0].notification.fireTime, at(24, 18, 0, 40, 125));
        EXPECT_EQ(list[0].notification.largeIcon, "icon_1");

        std::ostringstream out, err;
        // Listed as of midnight on the 24th, so the entry for the 23rd at 18:05 is marked as
        // passed.
        EXPECT_EQ(sdk::listNotifications(dir, dir / "icons", at(24, 0, 0, 0), out, err), 0);
        EXPECT_EQ(out.str(),
                  "2 notifications scheduled\n"
                  "\n2026-12-23 18:05:00 (passed)  on c_channel\n  title: T2\n  body:  B2\n"
                  "  icons: small icon_0, large icon_1 (missing)\n"
                  "\n2026-12-24 18:00:40  on c_channel\n  title: T\n  body:  B\n"
                  "  icons: small icon_0, large icon_1 (missing)\n");
        s.cancelAllScheduled();
    }
    sdk::StoredNotifications s(dir, dir / "icons");
    // The cancel has reached the disk too, and it removes notifications but not channels.
    EXPECT_TRUE(s.scheduled().empty());
    EXPECT_EQ(s.channels().size(), 1u);
}

TEST_F(DataDir, ADamagedStoreIsKeptAsideAndTheListingSaysWhatIsWrong) {
    std::ofstream(dir / "notifications.json") << R"({"channels": [], "scheduled": [{"id": 1, "channel": "c",
        "title": "t", "text": "b", "fireTime": "tomorrow"}]})";
    std::ostringstream out, err;
    EXPECT_EQ(sdk::listNotifications(dir, dir / "icons", at(1, 0, 0, 0), out, err), 1);
    EXPECT_NE(err.str().find("fireTime 'tomorrow'"), std::string::npos) << err.str();
    EXPECT_TRUE(fs::exists(dir / "notifications.json")) << "listing changes nothing";

    // Unlike the listing, opening the store acts on the damage: it starts empty and leaves the
    // unreadable content under the .damaged name.
    sdk::StoredNotifications s(dir, dir / "icons");
    EXPECT_TRUE(s.scheduled().empty());
    EXPECT_TRUE(fs::exists(dir / "notifications.json.damaged"));
}

TEST_F(DataDir, SettingsNameTheBadKeyAndKeepTheDefault) {
    std::ofstream(dir / "sdk.json") << R"({"appServices": {"checkDelaySeconds": -1}, "analytics": {"gameKey": "k"}})";
    std::string error;
    // One bad value does not discard the rest: the delay of -1 is reported and falls back to its
    // default, while the game key from the same file is still read.
    auto s = sdk::readStandInSettings(dir, error);
    EXPECT_NE(error.find("appServices.checkDelaySeconds"), std::string::npos) << error;
    EXPECT_NE(error.find("sdk.json"), std::string::npos) << error;
    EXPECT_DOUBLE_EQ(s.appServices.checkDelaySeconds, sdk::WorkerAppServices::Settings{}.checkDelaySeconds);
    EXPECT_EQ(s.analytics.gameKey, "k");
}

TEST_F(DataDir, ValidationWantsBothNotificationIconsAsPngImagesBesideTheSettings) {
    EXPECT_TRUE(sdk::checkServiceContent(dir).empty()) << "a folder without SDK settings is not checked";
    // Once the settings file exists the folder is checked. The three problems are this value, the
    // icon that is not an image and the icon that is absent.
    std::ofstream(dir / "sdk.json") << R"({"outboxMaxBytes": 12})";
    auto problems = sdk::checkServiceContent(dir);
    std::string all;
    // Joined into one text, so the checks below do not depend on the order in which problems are
    // reported.
    for (auto& p : problems) all += p.format() + "\n";
    ASSERT_EQ(problems.size(), 3u) << all;
    EXPECT_NE(all.find("sdk.json: outboxMaxBytes"), std::string::npos) << all;
    EXPECT_NE(all.find("icon_0.png: not a PNG image"), std::string::npos) << all;
    EXPECT_NE(all.find("icon_1.png: the notification icon \"icon_1\" is missing"), std::string::npos) << all;
    EXPECT_TRUE(sdk::checkServiceContent(SR_CONTENT_DIR).empty()) << "the shipped content";
}

}  // namespace
}  // namespace sr::test
