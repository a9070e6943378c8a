/*
 * Connects game code to the ad wrapper through one current instance. On awake the component makes
 * itself that instance and hands its three zones to the wrapper, which then loads them. Static
 * calls look the instance up each time: readiness reads the shared zone records, and a show wraps
 * the place name in a new AdPlace and passes it on.
 */
#include "game/ads/velmora_ad_manager.h"

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "game/ads/ad_network_settings.h"
#include "game/ads/zone_codec.h"

namespace sr {

Handle<VelmoraAdManager> VelmoraAdManager::Instance;

// Registers the wrapper's loader and the network settings too, so this one call covers the ad
// components.
void VelmoraAdManager::reflect(TypeRegistry& r) {
    VelmoraAd::reflect(r);
    AdNetworkSettings::reflect(r);
    // Before the game's other behaviours, so a scene's first frame can already ask for ads.
    TypeBuilder<VelmoraAdManager>(r, "VelmoraAdManager")
        .order(-300)
        .field("bannerZone", &VelmoraAdManager::bannerZone)
        .field("rewardedZone", &VelmoraAdManager::rewardedZone)
        .field("interstitialZone", &VelmoraAdManager::interstitialZone);
}

// The newest facade wins: it overwrites Instance, and Init replaces the wrapper's zones with its
// own.
void VelmoraAdManager::awake() {
    initialized = false;
    Instance = this;
    world().dontDestroyOnLoad(&gameObject());
    Init();
}

void VelmoraAdManager::onDestroy() {
    // An older facade may be destroyed after a newer one took over, and must not clear the newer
    // one's entry.
    if (Instance.get() == this) Instance = nullptr;
}

void VelmoraAdManager::Init() {
    // The zones are passed as shared pointers, so state changes made by the wrapper show directly
    // in the readiness answers below.
    VelmoraAd::Initialize(bannerZone, rewardedZone, interstitialZone, gameObject());
    initialized = true;
}

namespace {
// The zone fields are public pointers and may be null, which reads as not ready.
bool ready(const std::shared_ptr<VelmoraAd::Zone>& zone) { return zone && zone->IsReady(); }
}  // namespace

bool VelmoraAdManager::IsRewardedAdReady() {
    VelmoraAdManager* m = Instance.get();
    return m && ready(m->rewardedZone);
}
bool VelmoraAdManager::IsInterstitialAdReady() {
    VelmoraAdManager* m = Instance.get();
    return m && ready(m->interstitialZone);
}
bool VelmoraAdManager::IsBannerAdReady() {
    VelmoraAdManager* m = Instance.get();
    return m && ready(m->bannerZone);
}

void VelmoraAdManager::show(VelmoraAd::AdPlace::Type type, const std::string& adPlaceName,
                            std::function<void(bool)> callback) {
    VelmoraAdManager* m = Instance.get();
    // The handle is empty before the first awake and after the current facade is destroyed.
    if (!m || !m->initialized) {
        Log::error("Velmora not initialized!");
        return;
    }
    // A new place each time: its gate pattern of one entry always lets the show through.
    auto place = std::make_shared<VelmoraAd::AdPlace>(type, adPlaceName, 1, 0u);
    VelmoraAd::Show(place, std::move(callback));
}

void VelmoraAdManager::ShowRewardedAd(const std::string& adPlaceName, std::function<void(bool)> callback) {
    show(VelmoraAd::AdPlace::Type::Rewarded, adPlaceName, std::move(callback));
}
void VelmoraAdManager::ShowInterstitialAd(const std::string& adPlaceName) {
    // No callback, so the outcome of an interstitial or banner show is seen only through the
    // VelmoraAd events.
    show(VelmoraAd::AdPlace::Type::Interstitial, adPlaceName, nullptr);
}
void VelmoraAdManager::ShowBannerAd(const std::string& adPlaceName) {
    show(VelmoraAd::AdPlace::Type::Banner, adPlaceName, nullptr);
}

}  // namespace sr
