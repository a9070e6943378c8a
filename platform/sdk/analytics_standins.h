#pragma once
// The attribution SDK and the second analytics SDK as they behave here: every event they receive
// is queued in an outbox file of the data folder, as the real SDKs queue events before sending.

#include <filesystem>
#include <mutex>
#include <string>

#include "game/services/service_sdks.h"
#include "platform/sdk/event_outbox.h"
#include "platform/sdk/outbox_writer.h"

namespace sr::sdk {

// Outbox "attribution_outbox.jsonl", written off the calling thread, in order. Events before start are dropped, as the real SDK does.
class OutboxAttribution : public AttributionSdk {
public:
    static constexpr const char* kFileName = "attribution_outbox.jsonl";
    explicit OutboxAttribution(const std::filesystem::path& dataDir,
                               std::uintmax_t maxBytes = EventOutbox::kDefaultMaxBytes);

    void start(const Config& config) override;
    void newEvent(const std::string& eventToken) override;
    // What is queued on disk, once every event sent so far is written.
    std::vector<std::string> queuedLines();

private:
    EventOutbox outbox_;
    OutboxWriter writer_{outbox_};
    std::mutex mutex_;
    bool started_ = false;
    std::string appId_;
};

// Its own configuration: the game key it reports under. Outbox "analytics_outbox.jsonl"; the
// start of a session is its event.
class OutboxAnalytics : public AnalyticsSdk {
public:
    static constexpr const char* kFileName = "analytics_outbox.jsonl";
    static constexpr const char* kSessionStart = "session_start";
    struct Config {
        std::string gameKey;
    };
    OutboxAnalytics(const std::filesystem::path& dataDir, Config config,
                    std::uintmax_t maxBytes = EventOutbox::kDefaultMaxBytes);

    void initialize() override;
    std::vector<std::string> queuedLines();

private:
    EventOutbox outbox_;
    OutboxWriter writer_{outbox_};
    Config config_;
    bool initialized_ = false;
};

}  // namespace sr::sdk
