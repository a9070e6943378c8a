#pragma once
// The ad-zone wrapper between the game and the ad network: three zones (banner, rewarded,
// interstitial), each idle, loading or holding a loaded ad; a loader that keeps them loaded in the
// background; and the shows. Process-wide and never instantiated. Game code goes through
// VelmoraAdManager, never through this.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/routine.h"

namespace sr {

class GameObject;
class TypeRegistry;
struct AdError;

// A list of subscribers called in the order they subscribed. Subscribing hands back a token for
// unsubscribing, since functions cannot be compared.
template <class... Args>
class AdEvent {
public:
    using Fn = std::function<void(Args...)>;
    uint64_t subscribe(Fn fn) {
        subs_.push_back({++next_, std::move(fn)});
        return next_;
    }
    void unsubscribe(uint64_t token) {
        for (size_t i = 0; i < subs_.size(); ++i)
            if (subs_[i].first == token) {
                subs_.erase(subs_.begin() + long(i));
                return;
            }
    }
    void raise(Args... args) const {
        // A copy: a subscriber may unsubscribe while it runs.
        auto subs = subs_;
        for (auto& s : subs) s.second(args...);
    }
    size_t size() const { return subs_.size(); }
    void clear() { subs_.clear(); }

private:
    std::vector<std::pair<uint64_t, Fn>> subs_;
    uint64_t next_ = 0;
};

class VelmoraAd {
public:
    VelmoraAd() = delete;

    // One ad-network placement. The text fields come from the facade's authored data.
    struct Zone {
        enum class State : int32_t { Idle = 0, Loading = 1, Ready = 2 };

        std::string zoneIran;    // kept with the scene; nothing reads it
        std::string zoneGoogle;  // the zone id
        std::string zoneAdMob;   // kept with the scene; nothing reads it
        State CurrentState = State::Idle;

        const std::string& ZoneId() const { return zoneGoogle; }
        bool IsIdle() const { return CurrentState == State::Idle; }
        bool IsLoading() const { return CurrentState == State::Loading; }
        bool IsReady() const { return CurrentState == State::Ready; }
        bool IsOff() const { return zoneGoogle.empty(); }

        // Counts the ads that loaded into this zone, so a reply of an earlier show can tell that
        // the ad now held is not the one it was shown from.
        uint64_t loadSerial = 0;
    };

    // One request to show an ad.
    struct AdPlace {
        enum class Type : int32_t { Rewarded = 0, Interstitial = 1, Banner = 2 };

        Type type = Type::Rewarded;
        std::string name;
        int32_t reward = 0;       // kept in the record; nothing reads it
        std::vector<bool> active;  // gate pattern, read at Index modulo its length
        int32_t Index = 0;         // shows of this place that passed the gate

        AdPlace(Type type, std::string placeName, int activeSize, uint32_t count = 0);
        bool IsActive() const;
    };

    using Callback = std::function<void(bool)>;
    using ZonePtr = std::shared_ptr<Zone>;

    // The loader: keeps every zone loaded, visiting one zone per second of real time.
    class AdRunner : public Component {
    public:
        void start() override;
        unsigned frameCallbacks() const override { return 0; }

    private:
        Routine load();
    };

    struct Banner {
        static bool IsReady();
        static void Request();
        static void Show(const std::shared_ptr<AdPlace>& adPlace);
        static void Hide();
    };
    struct Rewarded {
        static bool IsReady();
        static void Request();
        static void Show(const std::shared_ptr<AdPlace>& adPlace, Callback callback);
    };
    struct Interstitial {
        static bool IsReady();
        static void Request();
        static void Show(const std::shared_ptr<AdPlace>& adPlace, Callback callback);
    };

    static void Initialize(ZonePtr banner, ZonePtr rewarded, ZonePtr interstitial, GameObject& parent);
    // Shows from the place's kind of zone; a banner place drops the callback.
    static void Show(const std::shared_ptr<AdPlace>& place, Callback callback);

    // Asked before every show; false refuses it.
    static std::function<bool(const AdPlace&)> OnPreOpen;
    static AdEvent<const Zone&> OnRequested;
    static AdEvent<const Zone&> OnLoaded;
    static AdEvent<const Zone&> OnLoadFailed;
    static AdEvent<const AdPlace&> OnOpened;
    static AdEvent<const AdPlace&> OnOpenFailed;
    static AdEvent<const AdPlace&, bool> OnClosed;

    static const ZonePtr& bannerZone() { return bannerZone_; }
    static const ZonePtr& rewaredZone() { return rewaredZone_; }
    static const ZonePtr& interstitialZone() { return interstitialZone_; }

    // Back to the state before first use: no zones, default predicate, no subscribers (tests).
    static void Reset();
    static void reflect(TypeRegistry& registry);

private:
    struct Group;
    static void request(const Group& group);
    static void showFullScreen(const ZonePtr& zone, const std::shared_ptr<AdPlace>& place, Callback callback);
    static void ShowAd(const ZonePtr& zone, const std::shared_ptr<AdPlace>& adPlace, Callback callback);
    static bool passesGate(AdPlace& place);

    static ZonePtr bannerZone_;
    static ZonePtr rewaredZone_;
    static ZonePtr interstitialZone_;
};

}  // namespace sr
