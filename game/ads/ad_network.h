#pragma once
// The ad network SDK as the game sees it. A phone build links the network's own SDK behind this;
// the desktop program installs its house-ad network (platform/sdk). Every reply is delivered
// later, on the main thread, never inside the call that asked for it.

#include <functional>
#include <string>

namespace sr {

// How the network reports a failure: the zone it concerns and a message.
struct AdError {
    std::string zoneId;
    std::string message;
};

class AdNetwork {
public:
    using ZoneReply = std::function<void(const std::string& zoneId)>;
    using ErrorReply = std::function<void(const AdError& error)>;

    // The network's own codes for a banner's size and placement.
    static constexpr int kBanner320x50 = 1;
    static constexpr int kPlaceBottom = 2;
    static constexpr int kPlaceCenter = 5;

    virtual ~AdNetwork() = default;

    // Once per launch, before the first request.
    virtual void initialize(const std::string& appKey) = 0;
    // Exactly one of the two replies comes back.
    virtual void requestRewardedAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) = 0;
    virtual void requestInterstitialAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) = 0;
    virtual void requestBanner(const std::string& zoneId, int sizeCode, int placement1, int placement2,
                               ZoneReply onLoaded, ErrorReply onError) = 0;
    // Shows a loaded full-screen ad; any of the four replies may come, in any order.
    virtual void showAd(const std::string& zoneId, ZoneReply onOpen, ZoneReply onClose, ZoneReply onReward,
                        ErrorReply onError) = 0;
    virtual void displayBanner() = 0;
    virtual void hideBanner() = 0;

    // The network the game talks to; null until the program installs one.
    static AdNetwork* current();
    static void install(AdNetwork* network);
};

}  // namespace sr

namespace sr {
// The start-up hook: the program runs it once per launch, right after the first scene has
// loaded, so the network is initialised before the ad loader's first request.
void adNetworkStartupHook();
}  // namespace sr
