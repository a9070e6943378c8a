#pragma once
// The analytics, app-services, notification and store-review SDKs as the game sees them. The program installs
// the platform's implementations for the length of a run; with none installed the game runs on
// without them (events and notifications go nowhere).

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace sr {

// Wall-clock local time to the millisecond (fire times keep the fraction of the moment read).
using LocalMillis = std::chrono::local_time<std::chrono::milliseconds>;

// Attribution: started once with the app id, then records custom events by token.
class AttributionSdk {
public:
    struct Config {
        std::string appId;
    };
    virtual ~AttributionSdk() = default;
    virtual void start(const Config& config) = 0;
    virtual void newEvent(const std::string& eventToken) = 0;
};

// The second analytics SDK reads its own configuration.
class AnalyticsSdk {
public:
    virtual ~AnalyticsSdk() = default;
    virtual void initialize() = 0;
};

// App services: an asynchronous dependency check whose continuation runs on a worker thread.
class AppServicesSdk {
public:
    struct CheckTask {
        bool faulted = false;
        std::string fault;  // what went wrong, when faulted
    };
    using Continuation = std::function<void(const CheckTask&)>;
    virtual ~AppServicesSdk() = default;
    // Returns at once; `continuation` runs later, on a worker thread, with the finished task.
    virtual void checkAndFixDependenciesAsync(Continuation continuation) = 0;
    // May be called from any thread.
    virtual void setAnalyticsCollectionEnabled(bool enabled) = 0;
};

enum class NotificationImportance { None = 0, Low = 2, Default = 3, High = 4 };
enum class LockScreenVisibility { Public, Private, Secret };

struct NotificationChannel {
    std::string id;
    std::string name;
    std::string description;
    NotificationImportance importance = NotificationImportance::Default;
    bool canShowBadge = false;
    bool enableLights = false;
    bool enableVibration = false;
    bool canBypassDnd = false;
    std::vector<long long> vibrationPattern;
    LockScreenVisibility lockScreenVisibility = LockScreenVisibility::Private;
};

struct LocalNotification {
    std::string title;
    std::string text;
    std::string smallIcon;
    std::string largeIcon;
    LocalMillis fireTime{};
};

class LocalNotificationService {
public:
    virtual ~LocalNotificationService() = default;
    // Registering a channel again replaces it.
    virtual void registerChannel(const NotificationChannel& channel) = 0;
    virtual void cancelAllScheduled() = 0;
    // Returns the notification's id (0 when it could not be kept).
    virtual int sendNotification(const LocalNotification& notification, const std::string& channelId) = 0;
};

// The store's review page of this app. Opening it gives no result: the game goes on whether or
// not the page came up.
class StoreReviewService {
public:
    virtual ~StoreReviewService() = default;
    virtual void openReviewPage() = 0;
};

// What the program installed. Pointers may be null; the clock is never empty.
struct ServiceSdks {
    AttributionSdk* attribution = nullptr;
    AnalyticsSdk* analytics = nullptr;
    AppServicesSdk* appServices = nullptr;
    LocalNotificationService* notifications = nullptr;
    StoreReviewService* storeReview = nullptr;
    std::function<LocalMillis()> localClock;

    // The installed set; `install(nullptr)` goes back to none (and the system's clock).
    static const ServiceSdks& current();
    static void install(const ServiceSdks* sdks);
};

// The local wall clock now.
LocalMillis systemLocalNow();

}  // namespace sr
