/*
 * Records what the game sends to the attribution, analytics and notification services, and
 * installs such a set for the life of a guard object. The recorders keep calls in order and filter
 * nothing, so tests compare them directly with what they expect.
 */
#pragma once
// Recording stand-ins for the service SDKs, installed for one test.

#include <string>
#include <vector>

#include "game/services/service_sdks.h"

namespace sr::test {

struct RecordingAttribution : AttributionSdk {
    std::vector<std::string> started;  // app ids
    std::vector<std::string> events;
    void start(const Config& c) override { started.push_back(c.appId); }
    void newEvent(const std::string& token) override { events.push_back(token); }
};

struct RecordingAnalytics : AnalyticsSdk {
    int initialized = 0;
    void initialize() override { ++initialized; }
};

struct RecordingNotifications : LocalNotificationService {
    struct Sent {
        std::string channelId;
        LocalNotification notification;
    };
    std::vector<NotificationChannel> channels;
    std::vector<Sent> scheduled;  // what is scheduled now
    // Counts sends across cancels, while `scheduled` holds only what has not been withdrawn. The
    // returned ids therefore start at 1 and do not repeat.
    int sendCount = 0;
    void registerChannel(const NotificationChannel& c) override { channels.push_back(c); }
    void cancelAllScheduled() override { scheduled.clear(); }
    int sendNotification(const LocalNotification& n, const std::string& channelId) override {
        scheduled.push_back({channelId, n});
        return ++sendCount;
    }
};

// Installs `sdks` while alive.
class InstalledSdks {
public:
    explicit InstalledSdks(const ServiceSdks& sdks) { ServiceSdks::install(&sdks); }
    ~InstalledSdks() { ServiceSdks::install(nullptr); }
    // A copy would install null when it is destroyed, while the original still counts on its set
    // being in place.
    InstalledSdks(const InstalledSdks&) = delete;
    InstalledSdks& operator=(const InstalledSdks&) = delete;
};

}  // namespace sr::test
