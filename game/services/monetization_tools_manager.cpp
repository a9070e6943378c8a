/*
 * Routes static event calls to the attribution SDK through one published manager. awake()
 * publishes the manager and start() brings up the SDKs; after that an event wrapper passes send()
 * two pointers to token fields, and send() reads them from whichever manager is published at that
 * moment. The SDK pointers are fetched from ServiceSdks::current() at each use and may be null, in
 * which case that step is skipped.
 */
#include "game/services/monetization_tools_manager.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "game/services/service_sdks.h"

namespace sr {

Handle<MonetizationToolsManager> MonetizationToolsManager::Instance;
// Shared by all event wrappers, so with no manager only the first event is named in the log:
// CrossAdShowEvent followed by Level_5_End_Event logs just the former.
bool MonetizationToolsManager::missingLogged_ = false;

void MonetizationToolsManager::reflect(TypeRegistry& r) {
    using M = MonetizationToolsManager;
    TypeBuilder<M>(r, "MonetizationToolsManager")
        .order(-150)
        .field("metrixAppID", &M::metrixAppID)
        .field("lowerbanner_show_ad_ID", &M::lowerbanner_show_ad_ID)
        .field("lowerbanner_show_ad_unique_ID", &M::lowerbanner_show_ad_unique_ID)
        .field("lowerbanner_click_ad_ID", &M::lowerbanner_click_ad_ID)
        .field("lowerbanner_click_ad_unique_ID", &M::lowerbanner_click_ad_unique_ID)
        .field("cross_show_ad_ID", &M::cross_show_ad_ID)
        .field("cross_show_ad_unique_ID", &M::cross_show_ad_unique_ID)
        .field("cross_click_ad_ID", &M::cross_click_ad_ID)
        .field("cross_click_ad_unique_ID", &M::cross_click_ad_unique_ID)
        .field("level_5_end_ID", &M::level_5_end_ID)
        .field("level_5_end_unique_ID", &M::level_5_end_unique_ID)
        .field("level_10_end_ID", &M::level_10_end_ID)
        .field("level_10_end_unique_ID", &M::level_10_end_unique_ID)
        .field("level_20_end_ID", &M::level_20_end_ID)
        .field("level_20_end_unique_ID", &M::level_20_end_unique_ID)
        .field("level_50_end_ID", &M::level_50_end_ID)
        .field("level_50_end_unique_ID", &M::level_50_end_unique_ID);
}

void MonetizationToolsManager::awake() {
    world().dontDestroyOnLoad(&gameObject());
    // A later copy takes over.
    Instance = this;
    // Re-arms the message, so if this manager goes away later, the next unsent event is logged
    // once more.
    missingLogged_ = false;
}

void MonetizationToolsManager::start() {
    InitMetrix();
    if (AnalyticsSdk* a = ServiceSdks::current().analytics) a->initialize();
}

void MonetizationToolsManager::onDestroy() {
    // Clears the handle only while it still points here; an older copy destroyed after a newer one
    // took over must not unpublish the newer one.
    if (Instance.get() == this) Instance = nullptr;
}

// Copies metrixAppID into the config when start() runs, so the id has to be in place by then.
void MonetizationToolsManager::InitMetrix() {
    AttributionSdk* sdk = ServiceSdks::current().attribution;
    if (!sdk) return;
    AttributionSdk::Config config;
    config.appId = metrixAppID;
    sdk->start(config);
}

// Takes pointers to members rather than strings because the static wrappers have no object to read
// from; the fields are resolved only after the manager is known to exist. `operation` serves the
// log message alone.
void MonetizationToolsManager::send(const char* operation, std::string MonetizationToolsManager::*first,
                                    std::string MonetizationToolsManager::*second) {
    MonetizationToolsManager* m = Instance.get();
    if (!m) {
        if (!missingLogged_) {
            missingLogged_ = true;
            Log::debug(std::string("MonetizationToolsManager not initialized! ") + operation + " not sent");
        }
        return;
    }
    AttributionSdk* sdk = ServiceSdks::current().attribution;
    // A missing SDK ends the call silently, unlike a missing manager.
    if (!sdk) return;
    // Empty tokens go to the SDK as they are.
    sdk->newEvent(m->*first);
    sdk->newEvent(m->*second);
}

void MonetizationToolsManager::BannerAdShowEvent() {
    send("BannerAdShowEvent", &MonetizationToolsManager::lowerbanner_show_ad_ID,
         &MonetizationToolsManager::lowerbanner_show_ad_unique_ID);
}
void MonetizationToolsManager::BannerAdClickEvent() {
    send("BannerAdClickEvent", &MonetizationToolsManager::lowerbanner_click_ad_ID,
         &MonetizationToolsManager::lowerbanner_click_ad_unique_ID);
}
void MonetizationToolsManager::CrossAdShowEvent() {
    send("CrossAdShowEvent", &MonetizationToolsManager::cross_show_ad_ID,
         &MonetizationToolsManager::cross_show_ad_unique_ID);
}
void MonetizationToolsManager::CrossAdClickEvent() {
    send("CrossAdClickEvent", &MonetizationToolsManager::cross_click_ad_ID,
         &MonetizationToolsManager::cross_click_ad_unique_ID);
}
void MonetizationToolsManager::Level_5_End_Event() {
    send("Level_5_End_Event", &MonetizationToolsManager::level_5_end_ID,
         &MonetizationToolsManager::level_5_end_unique_ID);
}
void MonetizationToolsManager::Level_10_End_Event() {
    send("Level_10_End_Event", &MonetizationToolsManager::level_10_end_ID,
         &MonetizationToolsManager::level_10_end_unique_ID);
}
void MonetizationToolsManager::Level_20_End_Event() {
    send("Level_20_End_Event", &MonetizationToolsManager::level_20_end_ID,
         &MonetizationToolsManager::level_20_end_unique_ID);
}
void MonetizationToolsManager::Level_50_End_Event() {
    send("Level_50_End_Event", &MonetizationToolsManager::level_50_end_ID,
         &MonetizationToolsManager::level_50_end_unique_ID);
}

}  // namespace sr
