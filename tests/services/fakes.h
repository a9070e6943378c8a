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

// Installs `sdks` while alive.
class InstalledSdks {
public:
    explicit InstalledSdks(const ServiceSdks& sdks) { ServiceSdks::install(&sdks); }
    ~InstalledSdks() { ServiceSdks::install(nullptr); }
    InstalledSdks(const InstalledSdks&) = delete;
    InstalledSdks& operator=(const InstalledSdks&) = delete;
};

}  // namespace sr::test
