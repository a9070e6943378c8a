#pragma once
// The app-services SDK as it behaves here: the dependency check runs on a worker thread and
// finishes after a short delay, or faults when the settings say so.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "game/services/service_sdks.h"

namespace sr::sdk {

class WorkerAppServices : public AppServicesSdk {
public:
    struct Settings {
        double checkDelaySeconds = 0.25;
        // Non-empty: the check faults with this message.
        std::string fault;
    };
    explicit WorkerAppServices(Settings settings);
    // Waits for the workers; a check still waiting is abandoned without calling back.
    ~WorkerAppServices() override;

    void checkAndFixDependenciesAsync(Continuation continuation) override;
    void setAnalyticsCollectionEnabled(bool enabled) override;

    bool analyticsCollectionEnabled() const { return collection_.load(); }
    // Blocks until every check started so far has called back (or was abandoned).
    void waitIdle();

private:
    Settings settings_;
    std::atomic<bool> collection_{false};
    std::mutex mutex_;
    std::condition_variable cv_;
    bool stopping_ = false;
    int running_ = 0;
    std::vector<std::thread> workers_;
};

}  // namespace sr::sdk
