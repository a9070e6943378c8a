#include "platform/sdk/service_standins.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/sdk/durable_file.h"

namespace sr::sdk {

namespace fs = std::filesystem;

StandInSettings readStandInSettings(const fs::path& contentDir, std::string& error) {
    StandInSettings s;
    fs::path file = contentDir / "sdk.json";
    std::string text;
    auto bad = [&](const std::string& what) {
        if (error.empty()) error = file.string() + ": " + what;
    };
    if (!readWhole(file, text, error)) return s;
    if (!text.empty()) {
        nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (j.is_discarded() || !j.is_object()) {
            bad("not a JSON object");
        } else {
            for (auto& [k, v] : j.items())
                if (k != "comment" && k != "analytics" && k != "appServices" && k != "outboxMaxBytes")
                    bad("unknown key '" + k + "' (expected: analytics, appServices, outboxMaxBytes)");
            if (j.contains("analytics")) {
                const auto& a = j["analytics"];
                if (a.contains("gameKey") && a["gameKey"].is_string())
                    s.analytics.gameKey = a["gameKey"].get<std::string>();
                else
                    bad("analytics.gameKey: expected a string");
            }
            if (j.contains("appServices")) {
                const auto& a = j["appServices"];
                if (!a.is_object() || (a.contains("checkDelaySeconds") && (!a["checkDelaySeconds"].is_number() ||
                                                                           a["checkDelaySeconds"].get<double>() < 0 ||
                                                                           a["checkDelaySeconds"].get<double>() > 60)))
                    bad("appServices.checkDelaySeconds: expected seconds from 0 to 60");
                else if (a.contains("checkDelaySeconds"))
                    s.appServices.checkDelaySeconds = a["checkDelaySeconds"].get<double>();
            }
            if (j.contains("outboxMaxBytes")) {
                const auto& m = j["outboxMaxBytes"];
                if (!m.is_number_integer() || m.get<long long>() < 1024 || m.get<long long>() > (64ll << 20))
                    bad("outboxMaxBytes: expected a whole number of bytes from 1024 to 67108864");
                else
                    s.outboxMaxBytes = m.get<std::uintmax_t>();
            }
        }
    }
    if (const char* fault = std::getenv("SR_APP_SERVICES_FAULT"); fault && *fault) s.appServices.fault = fault;
    return s;
}

ServiceStandIns::ServiceStandIns(const fs::path& dataDir, const fs::path& contentDir, const StandInSettings& settings)
    : attribution(dataDir, settings.outboxMaxBytes),
      analytics(dataDir, settings.analytics, settings.outboxMaxBytes),
      appServices(settings.appServices),
      notifications(dataDir, iconDir(contentDir)) {
    table_.attribution = &attribution;
    table_.analytics = &analytics;
    table_.appServices = &appServices;
    table_.notifications = &notifications;
    table_.localClock = systemLocalNow;
}

}  // namespace sr::sdk
