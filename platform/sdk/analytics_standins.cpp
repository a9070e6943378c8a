/*
 * Turns SDK calls into event lines, which a writer puts in an outbox file in the data folder.
 * Attribution accepts events only after start, with a mutex over its app id and started flag.
 * Analytics posts a single session line at its first initialisation. Reading either queue flushes
 * the writer first.
 */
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
    // Posted from the copied id after the lock is released, so start and other events need not
    // wait for the writer.
    writer_.post(EventOutbox::eventLine(appId, eventToken));
}

std::vector<std::string> OutboxAttribution::queuedLines() {
    writer_.flush();
    return outbox_.lines();
}

OutboxAnalytics::OutboxAnalytics(const std::filesystem::path& dataDir, Config config, std::uintmax_t maxBytes)
    : outbox_(dataDir / kFileName, maxBytes), config_(std::move(config)) {}

void OutboxAnalytics::initialize() {
    // Initialising twice is one session.
    if (initialized_) return;
    initialized_ = true;
    writer_.post(EventOutbox::eventLine(config_.gameKey, kSessionStart));
}

std::vector<std::string> OutboxAnalytics::queuedLines() {
    writer_.flush();
    return outbox_.lines();
}

}  // namespace sr::sdk
