#pragma once
// Every service SDK stand-in of one run, built from the data folder and the content's SDK
// settings, and the table the game reads them through.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/load_context.h"
#include "game/services/service_sdks.h"
#include "platform/sdk/analytics_standins.h"
#include "platform/sdk/app_services_standin.h"
#include "platform/sdk/notification_store.h"
#include "platform/sdk/store_review_page.h"

namespace sr::sdk {

struct StandInSettings {
    OutboxAnalytics::Config analytics;
    WorkerAppServices::Settings appServices;
    std::uintmax_t outboxMaxBytes = EventOutbox::kDefaultMaxBytes;
    std::string reviewUrl;  // this app's review page; empty: none set
};

// Reads "<contentDir>/sdk.json" ({"analytics": {"gameKey"}, "appServices": {"checkDelaySeconds"},
// "outboxMaxBytes", "storeReview": {"url"}}); SR_APP_SERVICES_FAULT in the environment makes the dependency check fault
// with its text. A bad value is named in `error` (file and key) and its default kept.
StandInSettings readStandInSettings(const std::filesystem::path& contentDir, std::string& error);

// For `validate`: a content folder with SDK settings must have readable settings and the two
// notification icons as PNG files. Messages name the file.
std::vector<LoadError> checkServiceContent(const std::filesystem::path& contentDir);

class ServiceStandIns {
public:
    // `openUrl` hands the review page to the browser; none (headless) logs it instead.
    ServiceStandIns(const std::filesystem::path& dataDir, const std::filesystem::path& contentDir,
                    const StandInSettings& settings, StoreReviewPage::Opener openUrl = {});
    ServiceStandIns(const ServiceStandIns&) = delete;
    ServiceStandIns& operator=(const ServiceStandIns&) = delete;

    // The icons are the content's icons/ folder.
    static std::filesystem::path iconDir(const std::filesystem::path& contentDir) { return contentDir / "icons"; }

    const ServiceSdks& table() const { return table_; }
    OutboxAttribution attribution;
    OutboxAnalytics analytics;
    WorkerAppServices appServices;
    StoredNotifications notifications;
    StoreReviewPage storeReview;

private:
    ServiceSdks table_;
};

}  // namespace sr::sdk
