#pragma once
// Schedules the local notifications that invite the player back. At start it registers its
// channel and withdraws whatever was scheduled; on every pause and at quit it schedules its whole
// list anew from a base time (startClock:<random minute>, today or tomorrow) plus each entry's
// delay. Survives scene loads; the first manager stays the published one.

#include <any>
#include <map>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "engine/data/field_codec.h"
#include "game/services/service_sdks.h"

namespace sr {

class TypeRegistry;

struct LocalNotificationData {
    std::string title;
    std::string content;
    int delayInHour = 0;
};

template <>
struct FieldCodec<LocalNotificationData> {
    static std::string name() { return "notification {title, content, delayInHour}"; }
    static bool read(JsonIn j, LocalNotificationData& v, LoadContext& ctx, std::string& err);
    static void write(const LocalNotificationData& v, JsonOut j) {
        j.setObject();
        j["title"] = v.title;
        j["content"] = v.content;
        j["delayInHour"] = v.delayInHour;
    }
};

class LocalNotificationManager : public Component {
public:
    static constexpr const char* kSmallIcon = "icon_0";
    static constexpr const char* kLargeIcon = "icon_1";

    struct NotificationContent {
        std::string title;
        std::string body;
        std::map<std::string, std::any> userInfo;
        std::string smallIcon;
        std::string largeIcon;
    };

    std::string channelName;
    bool isNative = false;
    std::vector<LocalNotificationData> localNotifications;
    int startClock = 0;
    int minuteRange = 0;
    int startDiff_tillClock = 0;

    static Handle<LocalNotificationManager> instance;

    bool granted() const { return granted_; }
    std::string channelId() const { return channelName + "_channel"; }

    // The base time for a moment `now` and a drawn minute: startClock:minute with now's seconds,
    // today when startClock is more than startDiff_tillClock hours after now's hour, else tomorrow.
    LocalMillis baseTime(LocalMillis now, int minute) const;

    void awake() override;
    void start() override;
    void onAppPause(bool paused) override;
    void onAppQuit() override;
    unsigned frameCallbacks() const override { return 0; }

    static void reflect(TypeRegistry& registry);

private:
    bool granted_ = false;

    void SetNotification_ScheduleRetuntion();
    void ScheduleLocalNotification_Date(std::string titleString, std::string bodyString, LocalMillis targetDate);
};

// Reverses text character by character (code points of UTF-8 text; ill-formed bytes become U+FFFD).
std::string reverseCharacters(const std::string& utf8);

}  // namespace sr
