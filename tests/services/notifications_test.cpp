// Local notifications: the base time rule at the hours that matter, the drawn minute, the order
// of the list, the reversal of native texts, and when anything is scheduled at all.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <set>

#include "engine/core/game_object.h"
#include "engine/core/type_registry.h"
#include "engine/core/world.h"
#include "fakes.h"
#include "game/game_types.h"
#include "game/services/local_notification_manager.h"

namespace sr::test {
namespace {

using namespace std::chrono;

// Builds a local time in December 2026: at(23, 10, 25, 40) is the 23rd at 10:25:40. No time zone
// is involved, so the results do not depend on the zone of the machine.
LocalMillis at(int dayOfMonth, int h, int m, int s, int ms = 0) {
    return LocalMillis(local_days{year{2026} / December / day{unsigned(dayOfMonth)}}.time_since_epoch()) + hours{h} +
           minutes{m} + seconds{s} + milliseconds{ms};
}

std::string text(LocalMillis t) {
    // Rounding down to days gives the midnight before `t`, and the rest is the time of day. Month
    // and year are not printed, so the day after 31 December reads "01".
    auto d = floor<days>(t);
    year_month_day ymd{d};
    hh_mm_ss<milliseconds> hms{t - d};
    char buf[64];
    std::snprintf(buf, sizeof buf, "%02u %02d:%02d:%02d.%03d", unsigned(ymd.day()), int(hms.hours().count()),
                  int(hms.minutes().count()), int(hms.seconds().count()), int(hms.subseconds().count()));
    return buf;
}

TypeRegistry& registry() {
    static TypeRegistry r = [] {
        TypeRegistry reg;
        registerGameTypes(reg);
        return reg;
    }();
    return r;
}

// The published instance is static and the first manager keeps it, so the constructor clears it or
// a test would see the one of the test before. The clock lambda reads `now` at each call, which
// lets a test move the time between two pauses.
class Notifications : public ::testing::Test {
protected:
    Notifications() : world(registry()), installed(makeSdks()) { LocalNotificationManager::instance = nullptr; }
    ServiceSdks makeSdks() {
        sdks.notifications = &service;
        sdks.localClock = [this] { return now; };
        return sdks;
    }
    LocalNotificationManager* addManager(std::vector<LocalNotificationData> list = {{"t", "b", 0}}) {
        auto* m = world.createObject("Notifications")->addComponent<LocalNotificationManager>();
        m->channelName = "runner";
        m->localNotifications = std::move(list);
        // With a start hour of 18 and a minute range of 0 the drawn minute can only be 0, so fire
        // times are exact. The lead is 2 hours.
        m->startClock = 18;
        m->minuteRange = 0;
        m->startDiff_tillClock = 2;
        return m;
    }
    // Start, then a pause: the list as scheduled at `when`.
    std::vector<RecordingNotifications::Sent> scheduleAt(LocalMillis when) {
        now = when;
        // The frame has to come first: a pause before the manager has started schedules nothing.
        world.frame(0.02f);
        world.appPause(true);
        return service.scheduled;
    }
    RecordingNotifications service;
    LocalMillis now = at(23, 12, 0, 0);
    ServiceSdks sdks;
    World world;
    InstalledSdks installed;
};

TEST_F(Notifications, BaseTimeIsStartClockTodayOnlyWhenMoreThanTheLeadAhead) {
    struct Case {
        const char* name;
        LocalMillis now;
        const char* base;
    };
    // By the hours named in the cases, 15:59:59 gives 18 - 15 = 3, more than the lead of 2, so
    // today; 16:10:05 gives 18 - 16 = 2, not more, so tomorrow. The seconds and milliseconds of
    // the current time are kept: 23:59:59.250 leads to 18:00:59.250 on the 24th.
    const Case cases[] = {
        {"10:25:40, eight hours ahead: today, seconds kept", at(23, 10, 25, 40), "23 18:00:40.000"},
        {"16:10:05, exactly the lead ahead: tomorrow", at(23, 16, 10, 5), "24 18:00:05.000"},
        {"15:59:59, three hours ahead: today", at(23, 15, 59, 59), "23 18:00:59.000"},
        {"18:00:00, the start hour itself: tomorrow", at(23, 18, 0, 0), "24 18:00:00.000"},
        {"20:45:00, past the start hour: tomorrow", at(23, 20, 45, 0), "24 18:00:00.000"},
        {"00:00:00, midnight: today", at(23, 0, 0, 0), "23 18:00:00.000"},
        {"23:59:59.250, last second of the day: the day after", at(23, 23, 59, 59, 250), "24 18:00:59.250"},
        {"31 Dec 21:00: into the next year", at(31, 21, 0, 0), "32 18:00:00.000"},
    };
    auto* m = addManager();
    for (const auto& c : cases) {
        std::string got = text(m->baseTime(c.now, 0));
        // The day after 31 December prints as day 01; compare against it that way.
        std::string want = std::string(c.base) == "32 18:00:00.000" ? "01 18:00:00.000" : c.base;
        EXPECT_EQ(got, want) << c.name;
    }
}

TEST_F(Notifications, APauseSchedulesTheWholeListAtBaseTimePlusEachDelayInListOrder) {
    addManager({{"now", "a", 0}, {"a day", "b", 24}, {"three days", "c", 72}});
    // The base is the 23rd at 18:00:40, and each delay is added to that base, not to the entry
    // before it: 24 hours gives the 24th, 72 hours the 26th.
    auto sent = scheduleAt(at(23, 10, 25, 40));
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(text(sent[0].notification.fireTime), "23 18:00:40.000");
    EXPECT_EQ(text(sent[1].notification.fireTime), "24 18:00:40.000");
    EXPECT_EQ(text(sent[2].notification.fireTime), "26 18:00:40.000");
    EXPECT_EQ(sent[0].notification.title, "now");
    EXPECT_EQ(sent[2].notification.text, "c");
    for (auto& s : sent) {
        EXPECT_EQ(s.channelId, "runner_channel");
        EXPECT_EQ(s.notification.smallIcon, "icon_0");
        EXPECT_EQ(s.notification.largeIcon, "icon_1");
    }
}

TEST_F(Notifications, StartRegistersTheChannelAndWithdrawsEverything) {
    // Plays the part of an entry left by an earlier launch. No pause follows, so the list can only
    // end up empty if the start itself cancels.
    service.scheduled.push_back({"old_channel", {}});
    addManager();
    world.frame(0.02f);
    ASSERT_EQ(service.channels.size(), 1u);
    const NotificationChannel& c = service.channels[0];
    EXPECT_EQ(c.id, "runner_channel");
    EXPECT_EQ(c.name, "runner Channel");
    EXPECT_EQ(c.description, "Local notifications");
    EXPECT_EQ(c.importance, NotificationImportance::Default);
    EXPECT_FALSE(c.canShowBadge || c.enableLights || c.enableVibration || c.canBypassDnd);
    EXPECT_TRUE(c.vibrationPattern.empty());
    EXPECT_EQ(c.lockScreenVisibility, LockScreenVisibility::Private);
    EXPECT_TRUE(service.scheduled.empty());
}

TEST_F(Notifications, TheDrawnMinuteCoversZeroToMinuteRangeBothIncluded) {
    auto* m = addManager();
    // Inclusive at both ends, so there are 31 possible minutes, 0 to 30.
    m->minuteRange = 30;
    now = at(23, 10, 25, 40);
    world.frame(0.02f);
    std::set<int> minutes;
    // With an even draw, the chance that 2000 tries miss a given one of 31 minutes is
    // (30/31)^2000, far below anything a test run would meet.
    for (int i = 0; i < 2000; ++i) {
        world.appPause(true);
        ASSERT_EQ(service.scheduled.size(), 1u) << "each pause replaces the list";
        auto t = service.scheduled[0].notification.fireTime;
        hh_mm_ss<milliseconds> hms{t - floor<days>(t)};
        ASSERT_EQ(hms.hours().count(), 18);
        // Only the minute is drawn; the 40 seconds come from `now`.
        ASSERT_EQ(hms.seconds().count(), 40);
        minutes.insert(int(hms.minutes().count()));
    }
    EXPECT_EQ(*minutes.begin(), 0);
    EXPECT_EQ(*minutes.rbegin(), 30);
    // The two ends alone would allow gaps; 31 different values between 0 and 30 leave none.
    EXPECT_EQ(minutes.size(), 31u);
}

TEST_F(Notifications, NativeTextsAreSentReversedCharacterByCharacter) {
    struct Case {
        const char* name;
        std::string in, out;
    };
    // The reversal goes by whole characters, since reversing bytes would tear the multi-byte ones
    // apart. In the last row the literal is split after \xFF because the letter b is a hex digit
    // and would otherwise be read as part of the escape.
    const Case cases[] = {
        {"letters", "abc", "cba"},
        {"empty", "", ""},
        {"two-byte letters (Persian)", "\u0633\u0644\u0627\u0645", "\u0645\u0627\u0644\u0633"},
        {"one character of two 16-bit units keeps its pair", "a\U0001F600b", "b\U0001F600a"},
        {"ill-formed bytes become U+FFFD", "a\xFF" "b", "b\uFFFD" "a"},
    };
    for (const auto& c : cases) EXPECT_EQ(reverseCharacters(c.in), c.out) << c.name;

    auto* m = addManager({{"abc", "x\U0001F381y", 0}});
    // The flag applies the reversal to title and text alike.
    m->isNative = true;
    auto sent = scheduleAt(at(23, 10, 0, 0));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].notification.title, "cba");
    EXPECT_EQ(sent[0].notification.text, "y\U0001F381x");
}

TEST_F(Notifications, WhatSchedulesAndWhatDoesNot) {
    auto* m = addManager({{"t", "b", 0}, {"u", "c", 1}});
    // Before start nothing is granted.
    world.appPause(true);
    world.appQuit();
    EXPECT_EQ(service.sendCount, 0) << "before the manager starts";

    world.frame(0.02f);
    EXPECT_TRUE(m->granted());
    // The manager has started by now, so only the kind of event decides: a resume must send
    // nothing.
    world.appPause(false);
    EXPECT_EQ(service.sendCount, 0) << "resuming does nothing";
    world.appPause(true);
    // Two entries, one send each. The count is not reduced by cancels, so it would also show a
    // list that was sent twice.
    EXPECT_EQ(service.sendCount, 2);
    world.appPause(false);
    EXPECT_EQ(service.scheduled.size(), 2u) << "resuming keeps what is scheduled";

    m->localNotifications.clear();
    // The two entries from the last pause are still scheduled here, so an empty result shows that
    // the cancel runs even with nothing to send.
    world.appPause(true);
    EXPECT_TRUE(service.scheduled.empty()) << "an empty list only withdraws";
}

TEST_F(Notifications, QuitSchedulesAndReplacesWhatAPauseScheduled) {
    addManager({{"t", "b", 0}});
    now = at(23, 10, 0, 0);
    world.frame(0.02f);
    world.appPause(true);
    // The pause at 10:00 planned the 23rd at 18:00. At 17:00 the start hour is only 1 hour off,
    // within the lead of 2, so the quit plans the 24th instead. A single entry left shows that the
    // earlier one was withdrawn.
    now = at(23, 17, 0, 0);
    world.appQuit();
    ASSERT_EQ(service.scheduled.size(), 1u);
    EXPECT_EQ(text(service.scheduled[0].notification.fireTime), "24 18:00:00.000");
}

TEST_F(Notifications, TheFirstManagerStaysPublishedAndAllSurviveSceneLoads) {
    world.setSceneList({"a", "b"});
    world.setSceneLoader([](World&, int) { return true; });
    auto* first = addManager();
    auto* second = addManager();
    // The reverse of the analytics manager, where the later copy takes over.
    EXPECT_EQ(LocalNotificationManager::instance.get(), first);
    world.loadSceneNow(1);
    world.frame(0.02f);
    EXPECT_EQ(LocalNotificationManager::instance.get(), first);
    // The second manager is not removed as a duplicate; both outlive the scene change.
    EXPECT_EQ(world.findObjectsOfType<LocalNotificationManager>().size(), 2u);
    (void)second;
}

TEST(NotificationData, AuthoredEntriesReadWithClearErrors) {
    struct Case {
        const char* name;
        nlohmann::json in;
        bool ok;
        const char* errorPart;
    };
    // A number written as a string is refused, not converted, and the message names the field.
    const Case cases[] = {
        {"all fields", {{"title", "T"}, {"content", "C"}, {"delayInHour", 24}}, true, ""},
        {"unknown key", {{"title", "T"}, {"delay", 3}}, false, "unknown key 'delay'"},
        {"delay not a number", {{"delayInHour", "24"}}, false, "delayInHour"},
        {"not an object", nlohmann::json::array(), false, "expected a notification"},
    };
    for (const auto& c : cases) {
        LocalNotificationData d;
        std::string err;
        World w(registry());
        LoadContext ctx(nullptr, &w);
        bool ok = FieldCodec<LocalNotificationData>::read(c.in, d, ctx, err);
        EXPECT_EQ(ok, c.ok) << c.name << ": " << err;
        // The message is compared only for the rows that must fail, so `errorPart` of the good row
        // is not used.
        if (!c.ok) {
            EXPECT_NE(err.find(c.errorPart), std::string::npos) << c.name << ": " << err;
        }
    }
}

}  // namespace
}  // namespace sr::test
