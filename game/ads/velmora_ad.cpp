/*
 * Moves three shared zone records through idle, loading and ready, and spends a loaded ad when it
 * is shown. A background routine calls the three Request methods in turn, and the network's
 * replies set the zone state later. A full-screen show passes the place's gate, then hands the
 * network four replies sharing one context, which lets a single closing, reward or error decide
 * the result. Zones, predicate and events are static, so Initialize has to run before anything can
 * load.
 */
#include "game/ads/velmora_ad.h"

#include <exception>
#include <stdexcept>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/data/type_builder.h"
#include "game/ads/ad_network.h"
#include "game/services/monetization_tools_manager.h"

namespace sr {

namespace {
bool allowEveryPlace(const VelmoraAd::AdPlace&) { return true; }

// For requests only, which have no result to report a missing network through. The shows and Hide
// test current() themselves and carry on without one.
AdNetwork& network() {
    AdNetwork* n = AdNetwork::current();
    if (!n) throw std::runtime_error("no ad network is installed");
    return *n;
}
}  // namespace

std::function<bool(const VelmoraAd::AdPlace&)> VelmoraAd::OnPreOpen = allowEveryPlace;
AdEvent<const VelmoraAd::Zone&> VelmoraAd::OnRequested;
AdEvent<const VelmoraAd::Zone&> VelmoraAd::OnLoaded;
AdEvent<const VelmoraAd::Zone&> VelmoraAd::OnLoadFailed;
AdEvent<const VelmoraAd::AdPlace&> VelmoraAd::OnOpened;
AdEvent<const VelmoraAd::AdPlace&> VelmoraAd::OnOpenFailed;
AdEvent<const VelmoraAd::AdPlace&, bool> VelmoraAd::OnClosed;
VelmoraAd::ZonePtr VelmoraAd::bannerZone_;
VelmoraAd::ZonePtr VelmoraAd::rewaredZone_;
VelmoraAd::ZonePtr VelmoraAd::interstitialZone_;

// --- places ---

VelmoraAd::AdPlace::AdPlace(Type t, std::string placeName, int activeSize, uint32_t)
    : type(t), name(std::move(placeName)), active(size_t(activeSize > 0 ? activeSize : 0), true) {}

// Reads the gate pattern as a ring. An empty pattern, which a constructor size of 0 or less
// produces, blocks the place.
bool VelmoraAd::AdPlace::IsActive() const {
    if (active.empty()) return false;
    // Index may be set from outside, also below zero.
    long n = long(active.size());
    // C++ remainders keep the sign of the dividend, hence the added n. With three entries, Index
    // -1 gives -1, then 2, the last entry; Index 3 gives 0, then 3, then 0 again.
    long i = ((long(Index) % n) + n) % n;
    return active[size_t(i)];
}

// --- loading ---

struct VelmoraAd::Group {
    // The address of the static slot, not a zone, so a request uses whichever zone is installed
    // when it runs.
    ZonePtr* zone;
    const char* requestText;
    const char* loadedText;
    const char* errorText;
    enum class Kind { Banner, Rewarded, Interstitial } kind;
};

namespace {
// Each table holds its texts in the order request, loaded, error; the Request methods pick them by
// position.
const char* const kBannerTexts[] = {"VelmoraAd.Banner.Request: ", "Tapsell.showBannerAd.Loaded: ",
                                    "Tapsell.showBannerAd.Error: "};
const char* const kRewardedTexts[] = {"VelmoraAd.Rewarded.Request: ", "Tapsell.requestRewardedVideo.Loaded: ",
                                      "Tapsell.requestRewardedVideo.Error: "};
const char* const kInterstitialTexts[] = {"VelmoraAd.Interstitial.Request: ", "Tapsell.requestInterstitial.Loaded: ",
                                          "Tapsell.requestInterstitial.Error: "};
}  // namespace

// Starts one load for the group's zone, or does nothing if the zone is missing, has no id, is
// already loading or still holds an ad. The outcome arrives later through one of the two replies.
void VelmoraAd::request(const Group& g) {
    // A counted copy keeps the record alive even if a subscriber of OnRequested replaces or resets
    // the zones.
    ZonePtr zone = *g.zone;
    if (!zone || zone->IsOff()) return;
    if (!zone->IsIdle()) return;
    Log::debug(g.requestText + zone->ZoneId());
    // Set before the event and the network call, so a second Request made meanwhile finds the zone
    // busy and returns.
    zone->CurrentState = Zone::State::Loading;
    OnRequested.raise(*zone);
    // The replies hold the zone itself: a later Initialize must not see replies meant for the
    // zones it replaced.
    std::string loadedText = g.loadedText, errorText = g.errorText;
    AdNetwork::ZoneReply onLoaded = [zone, loadedText](const std::string&) {
        zone->CurrentState = Zone::State::Ready;
        // State and serial are both updated before OnLoaded is raised, so a subscriber that shows
        // the ad at once records the serial of this load.
        ++zone->loadSerial;
        Log::debug(loadedText + zone->zoneGoogle);
        OnLoaded.raise(*zone);
    };
    AdNetwork::ErrorReply onError = [zone, errorText](const AdError& e) {
        // Idle again, so a later visit of the loader can ask for another ad.
        zone->CurrentState = Zone::State::Idle;
        Log::debug(errorText + e.message);
        OnLoadFailed.raise(*zone);
    };
    switch (g.kind) {
        case Group::Kind::Banner:
            network().requestBanner(zone->ZoneId(), AdNetwork::kBanner320x50, AdNetwork::kPlaceBottom,
                                    AdNetwork::kPlaceCenter, std::move(onLoaded), std::move(onError));
            break;
        case Group::Kind::Rewarded:
            network().requestRewardedAd(zone->ZoneId(), std::move(onLoaded), std::move(onError));
            break;
        case Group::Kind::Interstitial:
            network().requestInterstitialAd(zone->ZoneId(), std::move(onLoaded), std::move(onError));
            break;
    }
}

void VelmoraAd::Banner::Request() {
    request({&bannerZone_, kBannerTexts[0], kBannerTexts[1], kBannerTexts[2], Group::Kind::Banner});
}
void VelmoraAd::Rewarded::Request() {
    request({&rewaredZone_, kRewardedTexts[0], kRewardedTexts[1], kRewardedTexts[2], Group::Kind::Rewarded});
}
void VelmoraAd::Interstitial::Request() {
    request({&interstitialZone_, kInterstitialTexts[0], kInterstitialTexts[1], kInterstitialTexts[2],
             Group::Kind::Interstitial});
}

// The null checks in these three cover the time before Initialize and after Reset.
bool VelmoraAd::Banner::IsReady() { return bannerZone_ && bannerZone_->IsReady(); }
bool VelmoraAd::Rewarded::IsReady() { return rewaredZone_ && rewaredZone_->IsReady(); }
bool VelmoraAd::Interstitial::IsReady() { return interstitialZone_ && interstitialZone_->IsReady(); }

void VelmoraAd::Initialize(ZonePtr banner, ZonePtr rewarded, ZonePtr interstitial, GameObject& parent) {
    bannerZone_ = std::move(banner);
    rewaredZone_ = std::move(rewarded);
    interstitialZone_ = std::move(interstitial);
    // Records may come in with a state from earlier use, and only an idle zone is requested. A
    // null zone is accepted and leaves its slot empty.
    for (Zone* z : {bannerZone_.get(), rewaredZone_.get(), interstitialZone_.get()})
        if (z) z->CurrentState = Zone::State::Idle;
    // The runner reaches the zones through the static slots, so they are filled first. Keeping the
    // parent across scene loads keeps its runner too.
    parent.addComponent<AdRunner>();
    parent.world().dontDestroyOnLoad(&parent);
}

void VelmoraAd::AdRunner::start() { world().startRoutine(*this, load()); }

// Loops without end, waiting after each step rather than after each round. Counted from its start,
// banner is visited at about 0 s, rewarded at 1 s, interstitial at 2 s and banner again at 3 s.
Routine VelmoraAd::AdRunner::load() {
    // Real time: loading goes on while a panel has the game paused.
    const WaitRealSeconds wait{1.0f};
    void (*const steps[])() = {&Banner::Request, &Rewarded::Request, &Interstitial::Request};
    for (;;) {
        for (auto step : steps) {
            // An exception that escaped would end the coroutine, and with it the later visits to
            // the other zones. Subscribers of OnRequested run inside the step as well, so theirs
            // are caught here too.
            try {
                step();
            } catch (const std::exception&) {
                // A failed request is dropped; the next visit tries again.
            } catch (...) {
            }
            co_await wait;
        }
    }
}

// --- shows ---

bool VelmoraAd::passesGate(AdPlace& place) {
    // The pattern is checked first, so OnPreOpen is not asked about a place that is switched off.
    if (!place.IsActive()) return false;
    // An emptied predicate counts as consent; calling an empty std::function would throw.
    if (OnPreOpen && !OnPreOpen(place)) return false;
    // Advanced only after both checks, so the predicate sees the count before this show. It counts
    // passes, not opened ads: a show that then finds no loaded ad has still moved it on.
    ++place.Index;
    return true;
}

void VelmoraAd::Show(const std::shared_ptr<AdPlace>& place, Callback callback) {
    // A null place ends here with no callback, whereas showFullScreen answers one with false.
    if (!place) return;
    switch (place->type) {
        case AdPlace::Type::Rewarded: Rewarded::Show(place, std::move(callback)); return;
        case AdPlace::Type::Interstitial: Interstitial::Show(place, std::move(callback)); return;
        case AdPlace::Type::Banner: Banner::Show(place); return;
    }
}

void VelmoraAd::Rewarded::Show(const std::shared_ptr<AdPlace>& adPlace, Callback callback) {
    showFullScreen(rewaredZone_, adPlace, std::move(callback));
}
void VelmoraAd::Interstitial::Show(const std::shared_ptr<AdPlace>& adPlace, Callback callback) {
    showFullScreen(interstitialZone_, adPlace, std::move(callback));
}

void VelmoraAd::showFullScreen(const ZonePtr& zone, const std::shared_ptr<AdPlace>& place, Callback callback) {
    // A refusal answers false at once and raises no event; OnOpenFailed is kept for shows that
    // passed the gate.
    if (!place || !passesGate(*place)) {
        if (callback) callback(false);
        return;
    }
    ShowAd(zone, place, std::move(callback));
}

namespace {
// What the four replies of one show share.
struct ShowContext {
    std::shared_ptr<VelmoraAd::AdPlace> adPlace;
    VelmoraAd::ZonePtr zone;
    VelmoraAd::Callback callback;
    // Compared with the zone's serial when a reply comes. A show made from load 4 has no say once
    // load 5 is in the zone.
    uint64_t shownLoad = 0;  // the zone's load this show came from
    bool answered = false;

    // A terminal reply decides the outcome only as the first one, and only while the zone still
    // holds the ad this show was made from: a late reply must not spend an ad loaded since.
    bool takeAnswer() {
        // The zone needs no null check: replies are created only after ShowAd has found it ready.
        // After a reward, the close that follows stops at `answered`, so the result stays true.
        if (answered || !zone->IsReady() || zone->loadSerial != shownLoad) return false;
        answered = true;
        // Idle before the events and the callback run, so they already see the ad as spent and may
        // request the next one.
        zone->CurrentState = VelmoraAd::Zone::State::Idle;
        return true;
    }
    void answer(bool result) {
        // Moved out first: the caller's callback may show another ad.
        auto cb = std::move(callback);
        // A moved-from std::function has an unspecified state, so it is emptied explicitly.
        callback = nullptr;
        if (cb) cb(result);
    }
};
}  // namespace

// Shows the zone's ad if it holds one and a network is installed; otherwise it reports failure
// before returning. The replies own the context jointly, which keeps place, zone and callback
// alive until the network lets go of them.
void VelmoraAd::ShowAd(const ZonePtr& zone, const std::shared_ptr<AdPlace>& adPlace, Callback callback) {
    auto ctx = std::make_shared<ShowContext>();
    ctx->adPlace = adPlace;
    ctx->zone = zone;
    ctx->callback = std::move(callback);
    Log::debug("VelmoraAd.ShowAd: " + (zone ? zone->zoneGoogle : std::string()));
    AdNetwork* net = AdNetwork::current();
    if (zone && zone->IsReady() && net) {
        // Noted before the call. The zone stays Ready while the ad plays, so the loader leaves it
        // alone until a reply ends the show.
        ctx->shownLoad = zone->loadSerial;
        net->showAd(
            zone->ZoneId(),
            [ctx](const std::string& id) {
                // Opening decides nothing, so it skips takeAnswer and leaves both the zone state
                // and the callback untouched.
                Log::debug("Tapsell.ShowAd.OnOpenAd: " + id);
                MonetizationToolsManager::CrossAdShowEvent();
                OnOpened.raise(*ctx->adPlace);
            },
            [ctx](const std::string& id) {
                Log::debug("Tapsell.ShowAd.OnCloseAd: " + id);
                if (!ctx->takeAnswer()) return;
                // Subscribers hear of the result before the caller's callback does; the reward and
                // error replies keep the same order.
                OnClosed.raise(*ctx->adPlace, false);
                ctx->answer(false);
            },
            [ctx](const std::string& id) {
                Log::debug("Tapsell.ShowAd.OnRewarded: " + id);
                if (!ctx->takeAnswer()) return;
                OnClosed.raise(*ctx->adPlace, true);
                ctx->answer(true);
            },
            [ctx](const AdError& e) {
                Log::debug("Tapsell.ShowAd.Error: " + e.message);
                if (!ctx->takeAnswer()) return;
                OnOpenFailed.raise(*ctx->adPlace);
                ctx->answer(false);
            });
        return;
    }
    // Reached with no zone, no loaded ad or no network. The callback gets false inside this call,
    // not later as with a network reply.
    OnOpenFailed.raise(*adPlace);
    ctx->answer(false);
}

void VelmoraAd::Banner::Show(const std::shared_ptr<AdPlace>& adPlace) {
    if (!adPlace || !passesGate(*adPlace)) return;
    AdNetwork* net = AdNetwork::current();
    if (bannerZone_ && bannerZone_->IsReady() && net) {
        Log::debug("VelmoraAd.Banner.Show: " + bannerZone_->ZoneId());
        // A banner has no closing reply to wait for, so its ad counts as spent on display and the
        // loader may fetch the next one.
        bannerZone_->CurrentState = Zone::State::Idle;
        net->displayBanner();
        MonetizationToolsManager::BannerAdShowEvent();
        OnOpened.raise(*adPlace);
        return;
    }
    OnOpenFailed.raise(*adPlace);
}

// Leaves the zone state alone, so a banner loaded in the meantime stays ready for the next Show.
void VelmoraAd::Banner::Hide() {
    Log::debug("VelmoraAd.Banner.Hide: " + (bannerZone_ ? bannerZone_->ZoneId() : std::string()));
    if (AdNetwork* net = AdNetwork::current()) net->hideBanner();
}

// Does not stop a running loader; with the slots empty, its requests return at once. Event tokens
// go on counting after clear, so an old token cannot remove a later subscriber.
void VelmoraAd::Reset() {
    bannerZone_ = rewaredZone_ = interstitialZone_ = nullptr;
    OnPreOpen = allowEveryPlace;
    OnRequested.clear();
    OnLoaded.clear();
    OnLoadFailed.clear();
    OnOpened.clear();
    OnOpenFailed.clear();
    OnClosed.clear();
}

void VelmoraAd::reflect(TypeRegistry& r) { TypeBuilder<AdRunner>(r, "VelmoraAd.AdRunner"); }

}  // namespace sr
