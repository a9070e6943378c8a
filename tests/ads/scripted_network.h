/*
 * Stores each request and each show together with its callbacks and answers none of them, so a
 * test decides which reply arrives, when and how often. Requests of all three kinds share one list
 * in call order, while shows go to another. Tests reach the stored callbacks by index or by
 * looking up the newest request of a kind. Nothing here removes an entry or marks it answered, so
 * a reply can be sent late or twice.
 */
#pragma once
// An ad network that does nothing by itself: it keeps every request and show, and the test sends
// the replies, in whatever order the case needs.

#include <string>
#include <vector>

#include "game/ads/ad_network.h"

namespace sr::test {

class ScriptedNetwork : public AdNetwork {
public:
    struct Request {
        std::string kind;  // "banner", "rewarded", "interstitial"
        std::string zoneId;
        int size = 0, placement1 = 0, placement2 = 0;
        ZoneReply onLoaded;
        ErrorReply onError;
    };
    struct Shown {
        std::string zoneId;
        ZoneReply onOpen, onClose, onReward;
        ErrorReply onError;
    };

    std::vector<std::string> initialized;
    std::vector<Request> requests;
    std::vector<Shown> shows;
    int bannersDisplayed = 0, bannersHidden = 0;

    void initialize(const std::string& appKey) override { initialized.push_back(appKey); }
    void requestRewardedAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) override {
        // The three zeros fill the size and placement fields, which only a banner request sets.
        requests.push_back({"rewarded", zoneId, 0, 0, 0, std::move(onLoaded), std::move(onError)});
    }
    void requestInterstitialAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) override {
        requests.push_back({"interstitial", zoneId, 0, 0, 0, std::move(onLoaded), std::move(onError)});
    }
    void requestBanner(const std::string& zoneId, int size, int p1, int p2, ZoneReply onLoaded,
                       ErrorReply onError) override {
        requests.push_back({"banner", zoneId, size, p1, p2, std::move(onLoaded), std::move(onError)});
    }
    void showAd(const std::string& zoneId, ZoneReply onOpen, ZoneReply onClose, ZoneReply onReward,
                ErrorReply onError) override {
        shows.push_back({zoneId, std::move(onOpen), std::move(onClose), std::move(onReward), std::move(onError)});
    }
    void displayBanner() override { ++bannersDisplayed; }
    void hideBanner() override { ++bannersHidden; }

    // The last request of a kind.
    Request* last(const std::string& kind) {
        // The search runs from the newest entry back. The pointer leads into the vector, so use it
        // before another request is added or the list is cleared.
        for (auto it = requests.rbegin(); it != requests.rend(); ++it)
            if (it->kind == kind) return &*it;
        return nullptr;
    }
    int count(const std::string& kind) const {
        int n = 0;
        for (auto& r : requests) n += r.kind == kind;
        return n;
    }
};

}  // namespace sr::test
