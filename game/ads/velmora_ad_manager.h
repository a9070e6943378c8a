#pragma once
// The facade through which game code asks for ads. It lives on an object that survives scene
// loads, owns the three zone records from its authored data and sets up the ad-zone wrapper when
// it is created. A later facade takes over from an earlier one.
//
// The ad result callback of a rewarded show gets true only when the network reported the reward
// before any close or error of that ad; callers act on true and ignore false. With no facade the
// shows log "Velmora not initialized!" and never call back, and every readiness answers false.

#include <functional>
#include <memory>
#include <string>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/ads/velmora_ad.h"

namespace sr {

class TypeRegistry;

class VelmoraAdManager : public Component {
public:
    std::shared_ptr<VelmoraAd::Zone> bannerZone = std::make_shared<VelmoraAd::Zone>();
    std::shared_ptr<VelmoraAd::Zone> rewardedZone = std::make_shared<VelmoraAd::Zone>();
    std::shared_ptr<VelmoraAd::Zone> interstitialZone = std::make_shared<VelmoraAd::Zone>();

    static Handle<VelmoraAdManager> Instance;

    static void ShowRewardedAd(const std::string& adPlaceName, std::function<void(bool)> callback);
    static void ShowInterstitialAd(const std::string& adPlaceName);
    static void ShowBannerAd(const std::string& adPlaceName);
    static bool IsRewardedAdReady();
    static bool IsInterstitialAdReady();
    static bool IsBannerAdReady();

    bool isInitialized() const { return initialized; }

    void awake() override;
    void onDestroy() override;
    unsigned frameCallbacks() const override { return 0; }

    static void reflect(TypeRegistry& registry);

private:
    void Init();
    static void show(VelmoraAd::AdPlace::Type type, const std::string& adPlaceName, std::function<void(bool)> callback);

    bool initialized = false;
};

}  // namespace sr
