#include "platform/sdk/analytics_standins.h"

#include "engine/core/log.h"

namespace sr::sdk {

OutboxAttribution::OutboxAttribution(const std::filesystem::path& dataDir, std::uintmax_t maxBytes)
    : outbox_(dataDir / kFileName, maxBytes) {}

void OutboxAttribution::start(const Config& config) {
    std::lock_guard<std::mutex> lock(mutex_);
    appId_ = config.appId;
    started_ = true;
    Log::debug("attribution: started for app " + appId_);
}

void OutboxAttribution::newEvent(const std::string& eventToken) {
    std::string appId;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!started_) {
            Log::debug("attribution: event " + eventToken + " before start, dropped");
            return;
        }
        appId = appId_;
    }
    outbox_.append(appId, eventToken);
}

OutboxAnalytics::OutboxAnalytics(const std::filesystem::path& dataDir, Config config, std::uintmax_t maxBytes)
    : outbox_(dataDir / kFileName, maxBytes), config_(std::move(config)) {}

void OutboxAnalytics::initialize() {
    // Initialising twice is one session.
    if (initialized_) return;
    initialized_ = true;
    outbox_.append(config_.gameKey, kSessionStart);
}

}  // namespace sr::sdk
