#pragma once
// The ad network on the desktop: house ads for the game's own skins and levels. Requests load
// after a set latency and fill at a set rate; a full-screen ad is an overlay of UI elements over
// the game, with a countdown and a close control that appears after a few seconds, and a rewarded
// ad rewards only when watched to the end; the banner is a 320x50-point strip at the bottom
// centre. Replies go out from the frame's animate stage, on the main thread, never inside the
// call that caused them.
//
// Headless there is no one to press close: with no overlay the ad plays for the same time and is
// closed at its end (or after `watch` seconds), so the replies come as a player's would.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/core/handle.h"
#include "engine/core/world.h"
#include "game/ads/ad_network.h"

namespace sr {

class AdNetworkSettings;
class GameObject;
class Text;
class Image;

struct HouseAdSettings {
    double fillRate = 1.0;     // share of requests that load
    double latency = 1.0;      // seconds from a request to its reply
    double rewardTime = 5.0;   // seconds a full-screen ad plays
    double closeAfter = 3.0;   // seconds before the close control appears
    enum class ForcedError { none, load, show } forcedError = ForcedError::none;
    // Headless: seconds the viewer watches before closing; unset: to the end.
    std::optional<double> watch;
    // When set, each show sends these replies ("open", "close", "reward", "error") in order, one
    // every `replyGap` seconds from the show on, instead of playing the ad.
    std::vector<std::string> replies;
    double replyGap = 0.5;
    uint32_t seed = 1;

    // From the authored settings beside the facade.
    void takeAuthored(const AdNetworkSettings& authored);
    // Applies "key=value;key=value..." (keys: fill, latency, reward_time, close_after, error,
    // watch, replies, gap, seed). False with a message naming the bad part.
    bool applyOverrides(const std::string& overrides, std::string& error);
};

class HouseAdNetwork : public AdNetwork, public System {
public:
    // `overlay`: build the ads on screen (something draws the frame). `autoClose`: no player
    // will press close (headless), so each ad closes itself at its end or after `watch`.
    HouseAdNetwork(World& world, bool overlay, bool autoClose);
    ~HouseAdNetwork() override;

    HouseAdSettings& settings() { return settings_; }
    // Settings given on the command line, applied over the authored ones at initialisation.
    void setOverrides(std::vector<std::string> specs) { overrides_ = std::move(specs); }
    bool initialized() const { return initialized_; }

    void initialize(const std::string& appKey) override;
    void requestRewardedAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) override;
    void requestInterstitialAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) override;
    void requestBanner(const std::string& zoneId, int sizeCode, int placement1, int placement2, ZoneReply onLoaded,
                       ErrorReply onError) override;
    void showAd(const std::string& zoneId, ZoneReply onOpen, ZoneReply onClose, ZoneReply onReward,
                ErrorReply onError) override;
    void displayBanner() override;
    void hideBanner() override;

    void animate(World& world, float dt) override;

    // What the network has done so far, for the run report and tests.
    struct Stats {
        int requests = 0, loaded = 0, loadErrors = 0;
        int shows = 0, opens = 0, rewards = 0, closes = 0, showErrors = 0;
        int bannersDisplayed = 0;
    };
    const Stats& stats() const { return stats_; }
    // What is on screen, for tests and the report.
    bool adOnScreen() const { return show_.has_value(); }
    bool bannerOnScreen() const { return bannerShown_; }
    bool closeControlShown() const;
    // Presses the close control, as the player's tap does (false while it is not shown).
    bool pressClose();

private:
    enum class Kind { Rewarded, Interstitial, Banner };
    struct Pending {
        double due;
        uint64_t seq;
        std::function<void()> fn;
    };
    struct Show {
        uint64_t id = 0;
        std::string zoneId;
        Kind kind = Kind::Rewarded;
        double start = 0.0;
        int creative = 0;
        bool rewarded = false;
        bool scripted = false;
        ZoneReply onOpen, onClose, onReward;
        ErrorReply onError;
        Handle<GameObject> root;
        Handle<Text> countdown;
        Handle<Image> progress;
        Handle<GameObject> closeButton;
    };

    double now() const;
    void later(double delay, std::function<void()> fn);
    void request(Kind kind, const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError);
    void finishShow(bool closeReply);
    void tickShow();
    void buildOverlay(Show& s);
    void buildBanner();

    World& world_;
    bool overlay_;
    bool autoClose_;
    HouseAdSettings settings_;
    std::vector<std::string> overrides_;
    bool initialized_ = false;
    std::mt19937 random_;
    std::vector<Pending> pending_;
    uint64_t nextSeq_ = 0;
    // Loaded ads by zone id, with the kind that asked for them.
    std::map<std::string, std::vector<Kind>> loaded_;
    std::optional<Show> show_;
    int nextCreative_ = 0;
    uint64_t nextShowId_ = 0;
    bool bannerLoaded_ = false;
    bool bannerShown_ = false;
    Handle<GameObject> bannerRoot_;
    Stats stats_;
};

}  // namespace sr
