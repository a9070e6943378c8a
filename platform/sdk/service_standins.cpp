#include "platform/sdk/service_standins.h"

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "engine/data/content_files.h"
#include "platform/sdk/durable_file.h"

namespace sr::sdk {

namespace fs = std::filesystem;

StandInSettings readStandInSettings(const fs::path& contentDir, std::string& error) {
    StandInSettings s;
    fs::path file = contentDir / "sdk.json";
    std::string text;
    auto bad = [&](const std::string& what) {
        // Only the first problem is kept, but reading goes on, so later good values still take
        // effect.
        if (error.empty()) error = file.string() + ": " + what;
    };
    if (!readWhole(file, text, error)) return s;
    if (!text.empty()) {
        nlohmann::json j;
        std::string parseError;
        if (!parseJsonText(text, j, parseError)) {
            bad(parseError);
        } else if (!j.is_object()) {
            bad("not a JSON object");
        } else {
            // Unknown keys are looked for before the values are checked, so a misspelt key is
            // reported ahead of a bad value. "comment" passes without a report.
            for (auto& [k, v] : j.items())
                if (k != "comment" && k != "analytics" && k != "appServices" && k != "outboxMaxBytes" &&
                    k != "storeReview")
                    bad("unknown key '" + k + "' (expected: analytics, appServices, outboxMaxBytes, storeReview)");
            if (j.contains("analytics")) {
                const auto& a = j["analytics"];
                // Once "analytics" is there its gameKey is required, whereas checkDelaySeconds may
                // be left out of "appServices".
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
                // Whole numbers only: 2048.0 parses as a floating-point value and is refused. 64ll
                // << 20 is the 67108864 named in the message.
                if (!m.is_number_integer() || m.get<long long>() < 1024 || m.get<long long>() > (64ll << 20))
                    bad("outboxMaxBytes: expected a whole number of bytes from 1024 to 67108864");
                else
                    s.outboxMaxBytes = m.get<std::uintmax_t>();
            }
            if (j.contains("storeReview")) {
                const auto& r = j["storeReview"];
                std::string why;
                // openReviewPage asks reviewAddressAllowed again later; asking here reports the
                // key while the settings are read and leaves reviewUrl empty on a refusal.
                if (!r.is_object() || !r.contains("url") || !r["url"].is_string())
                    bad("storeReview.url: expected the review page's address as a string");
                else if (!reviewAddressAllowed(r["url"].get<std::string>(), why))
                    bad("storeReview.url: " + why);
                else
                    s.reviewUrl = r["url"].get<std::string>();
            }
        }
    }
    // A variable that is set but empty counts as not set.
    if (const char* fault = std::getenv("SR_APP_SERVICES_FAULT"); fault && *fault) s.appServices.fault = fault;
    return s;
}

std::vector<LoadError> checkServiceContent(const fs::path& contentDir) {
    std::vector<LoadError> problems;
    fs::path settings = contentDir / "sdk.json";
    if (!fs::exists(settings)) return problems;
    std::string error;
    readStandInSettings(contentDir, error);
    // The settings reader names the file first.
    std::string prefix = settings.string() + ": ";
    // LoadError carries the file on its own, so the leading file name is cut from the message; an
    // error that does not begin with it is kept whole.
    if (!error.empty())
        problems.push_back({settings.string(), "", error.rfind(prefix, 0) == 0 ? error.substr(prefix.size()) : error});
    for (const char* icon : {"icon_0", "icon_1"}) {
        fs::path file = ServiceStandIns::iconDir(contentDir) / (std::string(icon) + ".png");
        std::string bytes, readError;
        // A PNG file begins with the eight bytes compared below; a shorter file compares unequal
        // and is reported too.
        if (!fs::is_regular_file(file))
            problems.push_back({file.string(), "", std::string("the notification icon \"") + icon + "\" is missing"});
        else if (!readWhole(file, bytes, readError) || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0)
            problems.push_back({file.string(), "", "not a PNG image"});
    }
    return problems;
}

ServiceStandIns::ServiceStandIns(const fs::path& dataDir, const fs::path& contentDir, const StandInSettings& settings,
                                 StoreReviewPage::Opener openUrl)
    : attribution(dataDir, settings.outboxMaxBytes),
      analytics(dataDir, settings.analytics, settings.outboxMaxBytes),
      appServices(settings.appServices),
      notifications(dataDir, iconDir(contentDir)),
      storeReview(settings.reviewUrl, std::move(openUrl)) {
    // The table holds the addresses of this object's own members, so it is valid only while the
    // object lives. A copied table would still point into the first object, which is why copying
    // is deleted.
    table_.attribution = &attribution;
    table_.analytics = &analytics;
    table_.appServices = &appServices;
    table_.notifications = &notifications;
    table_.storeReview = &storeReview;
    table_.localClock = systemLocalNow;
}

}  // namespace sr::sdk
