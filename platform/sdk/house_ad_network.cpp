/*
 * Plays the part of an ad network inside the game's own frame loop. Requests and shows don't
 * answer directly: they queue replies with a due time in pending_, and animate sends the due ones
 * and then advances the ad on screen. A successful request leaves an ad in loaded_ under its zone,
 * showAd takes it out and makes it the single show_, and finishShow clears that again. initialize
 * must come before requests, since it settles the settings and seeds the random draws. Handlers
 * may call back into the network, so state is updated before a handler runs.
 */
#include "platform/sdk/house_ad_network.h"

#include <algorithm>
#include <cmath>
#include <sstream>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/core/transform.h"
#include "engine/ui/button.h"
#include "engine/ui/event_system.h"
#include "engine/ui/graphics.h"
#include "engine/ui/rect_transform.h"
#include "game/ads/ad_network_settings.h"

namespace sr {

// --- settings ---

void HouseAdSettings::takeAuthored(const AdNetworkSettings& a) {
    fillRate = a.fillRate;
    latency = a.latency;
    rewardTime = a.rewardTime;
    closeAfter = a.closeAfter;
    // The cast goes by number, so both enums must keep the same order: none 0, load 1, show 2.
    forcedError = ForcedError(int(a.forcedError));
}

namespace {
std::vector<std::string> split(const std::string& s, char sep) {
    std::vector<std::string> out;
    std::string part;
    std::istringstream in(s);
    while (std::getline(in, part, sep)) out.push_back(part);
    // getline gives no empty part after a final separator, so it is added here: "open," becomes
    // "open" and "", and the empty reply is then rejected. An empty string still gives an empty
    // list.
    if (!s.empty() && s.back() == sep) out.push_back("");
    return out;
}
std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}
bool number(const std::string& s, double lo, double hi, double& out) {
    if (s.empty()) return false;
    char* end = nullptr;
    double v = std::strtod(s.c_str(), &end);
    // The whole text must be a number, so "5s" fails on the leftover "s"; "nan" and "inf" parse
    // but are turned away as not finite. On failure out keeps its value.
    if (*end || !std::isfinite(v) || v < lo || v > hi) return false;
    out = v;
    return true;
}
}  // namespace

// Items take effect one by one, left to right, and stay in effect when a later one fails:
// "fill=0.5;latency=99" sets fillRate to 0.5 and then returns false. A repeated key takes its last
// value.
bool HouseAdSettings::applyOverrides(const std::string& overrides, std::string& error) {
    const char* keys = "fill, latency, reward_time, close_after, error, watch, replies, gap, seed";
    for (const std::string& raw : split(overrides, ';')) {
        std::string item = trim(raw);
        if (item.empty()) continue;
        size_t eq = item.find('=');
        if (eq == std::string::npos)
            return error = "--ads: expected key=value, got '" + item + "' (keys: " + keys + ")", false;
        std::string key = trim(item.substr(0, eq)), value = trim(item.substr(eq + 1));
        auto bad = [&](const char* expected) {
            error = "--ads " + key + ": expected " + expected + ", got '" + value + "'";
            return false;
        };
        double v = 0;
        if (key == "fill") {
            if (!number(value, 0, 1, v)) return bad("a share of requests from 0 to 1");
            fillRate = v;
        } else if (key == "latency") {
            if (!number(value, 0, 60, v)) return bad("seconds from 0 to 60");
            latency = v;
        } else if (key == "reward_time") {
            if (!number(value, 0, 120, v)) return bad("seconds from 0 to 120");
            rewardTime = v;
        } else if (key == "close_after") {
            if (!number(value, 0, 120, v)) return bad("seconds from 0 to 120");
            closeAfter = v;
        } else if (key == "watch") {
            if (!number(value, 0, 120, v)) return bad("seconds from 0 to 120");
            watch = v;
        } else if (key == "gap") {
            if (!number(value, 0.01, 10, v)) return bad("seconds from 0.01 to 10");
            replyGap = v;
        } else if (key == "seed") {
            if (!number(value, 0, 4294967295.0, v) || v != std::floor(v)) return bad("a whole number from 0 to 4294967295");
            seed = uint32_t(v);
        } else if (key == "error") {
            if (value == "none") forcedError = ForcedError::none;
            else if (value == "load") forcedError = ForcedError::load;
            else if (value == "show") forcedError = ForcedError::show;
            else return bad("none, load or show");
        } else if (key == "replies") {
            std::vector<std::string> list;
            for (const std::string& r : split(value, ',')) {
                std::string t = trim(r);
                if (t != "open" && t != "close" && t != "reward" && t != "error")
                    return bad("a list of open, close, reward and error");
                list.push_back(t);
            }
            replies = std::move(list);  // "replies=" goes back to playing the ad
        } else {
            return error = "--ads: unknown setting '" + key + "' (keys: " + keys + ")", false;
        }
    }
    return true;
}

// --- the network ---

HouseAdNetwork::HouseAdNetwork(World& world, bool overlay, bool autoClose)
    : world_(world), overlay_(overlay), autoClose_(autoClose) {
    world_.addSystem(this);
}

HouseAdNetwork::~HouseAdNetwork() {
    world_.removeSystem(this);
    // Another network may have been installed since, and that one must stay.
    if (AdNetwork::current() == this) AdNetwork::install(nullptr);
}

double HouseAdNetwork::now() const { return world_.clock().realTime; }

void HouseAdNetwork::later(double delay, std::function<void()> fn) {
    // The sequence number keeps replies with the same due time in the order they were queued.
    pending_.push_back({now() + std::max(0.0, delay), nextSeq_++, std::move(fn)});
}

void HouseAdNetwork::initialize(const std::string&) {
    if (initialized_) return;
    // The authored settings travel with the facade; the command line goes over them.
    if (auto* authored = world_.findObjectOfType<AdNetworkSettings>(true)) settings_.takeAuthored(*authored);
    // Specs are applied in order, so later ones win. A bad one is logged and the rest are still
    // applied.
    for (auto& overrides : overrides_) {
        std::string error;
        if (!settings_.applyOverrides(overrides, error)) Log::error(error);
    }
    // Seeding waits until the overrides are in, because they may change the seed.
    random_.seed(settings_.seed);
    initialized_ = true;
    Log::info("house ads: fill " + std::to_string(settings_.fillRate) + ", latency " +
              std::to_string(settings_.latency) + " s, ads of " + std::to_string(settings_.rewardTime) + " s");
}

// Shared path of the three request kinds. Both callbacks are wrapped first, so loads and errors
// are counted when the reply goes out, while the request itself is counted at once.
void HouseAdNetwork::request(Kind kind, const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) {
    ++stats_.requests;
    onLoaded = [this, f = std::move(onLoaded)](const std::string& id) {
        ++stats_.loaded;
        f(id);
    };
    onError = [this, f = std::move(onError)](const AdError& e) {
        ++stats_.loadErrors;
        f(e);
    };
    if (!initialized_) {
        // Even an immediate failure goes through the queue, so the caller's function has returned
        // before its error handler runs.
        later(0, [onError, zoneId] { onError({zoneId, "the ad network is not initialised"}); });
        return;
    }
    if (settings_.forcedError == HouseAdSettings::ForcedError::load) {
        later(settings_.latency, [onError, zoneId] { onError({zoneId, "forced load error"}); });
        return;
    }
    // The fill is drawn when the request goes out, so a run's seed gives the same answers.
    bool fills = std::uniform_real_distribution<double>(0.0, 1.0)(random_) < settings_.fillRate;
    // The lambda keeps its own copies of the zone, the result and the callbacks, since it runs
    // frames later. Draws lie from 0 up to but not including 1, so a fill rate of 0 gives no ad
    // and a rate of 1 fills the request.
    later(settings_.latency, [this, kind, zoneId, fills, onLoaded, onError] {
        if (!fills) {
            onError({zoneId, "no fill"});
            return;
        }
        // A banner is just a flag, so two loads before a display count as one. Full-screen ads
        // queue up by zone, and each entry is good for one show.
        if (kind == Kind::Banner)
            bannerLoaded_ = true;
        else
            loaded_[zoneId].push_back(kind);
        // The ad is stored before the reply, so the handler can show it straight away.
        onLoaded(zoneId);
    });
}

void HouseAdNetwork::requestRewardedAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) {
    request(Kind::Rewarded, zoneId, std::move(onLoaded), std::move(onError));
}
void HouseAdNetwork::requestInterstitialAd(const std::string& zoneId, ZoneReply onLoaded, ErrorReply onError) {
    request(Kind::Interstitial, zoneId, std::move(onLoaded), std::move(onError));
}
void HouseAdNetwork::requestBanner(const std::string& zoneId, int sizeCode, int placement1, int placement2,
                                   ZoneReply onLoaded, ErrorReply onError) {
    // Refused before request(), so an unsupported banner uses up no random draw and the seed's
    // later answers stay the same.
    if (sizeCode != kBanner320x50 || placement1 != kPlaceBottom || placement2 != kPlaceCenter) {
        later(0, [onError, zoneId] { onError({zoneId, "only 320x50 banners at the bottom centre are served"}); });
        return;
    }
    request(Kind::Banner, zoneId, std::move(onLoaded), std::move(onError));
}

void HouseAdNetwork::showAd(const std::string& zoneId, ZoneReply onOpen, ZoneReply onClose, ZoneReply onReward,
                            ErrorReply onError) {
    ++stats_.shows;
    // Wraps a reply so that it raises the chosen Stats counter just before calling the handler.
    auto counted = [this](int Stats::*n, ZoneReply f) {
        return ZoneReply([this, n, f = std::move(f)](const std::string& id) {
            ++(stats_.*n);
            f(id);
        });
    };
    onOpen = counted(&Stats::opens, std::move(onOpen));
    onClose = counted(&Stats::closes, std::move(onClose));
    onReward = counted(&Stats::rewards, std::move(onReward));
    onError = [this, f = std::move(onError)](const AdError& e) {
        ++stats_.showErrors;
        f(e);
    };
    // Captures onError after it was wrapped above, so these failures are counted too.
    auto fail = [this, onError, zoneId](const std::string& why) {
        later(0, [onError, zoneId, why] { onError({zoneId, why}); });
    };
    // Checked before the queue is touched: a call made while an ad is up does not use up a loaded
    // one.
    if (show_) return fail("another ad is on screen");
    auto it = loaded_.find(zoneId);
    if (it == loaded_.end() || it->second.empty()) return fail("no ad is loaded for zone " + zoneId);
    Kind kind = it->second.front();
    // The oldest loaded ad is spent from here on, even if the forced show error follows.
    it->second.erase(it->second.begin());
    if (settings_.forcedError == HouseAdSettings::ForcedError::show) return fail("forced show error");

    Show s;
    s.zoneId = zoneId;
    s.kind = kind;
    s.start = now();
    // Interstitials open on the level ad, rewarded ads on the skins; each later show moves on.
    s.creative = nextCreative_++ + (kind == Kind::Interstitial ? 1 : 0);
    s.id = ++nextShowId_;
    s.onOpen = std::move(onOpen);
    s.onClose = std::move(onClose);
    s.onReward = std::move(onReward);
    s.onError = std::move(onError);
    s.scripted = !settings_.replies.empty();
    // Fills the handles in s, so it has to run before s is moved into show_.
    if (overlay_) buildOverlay(s);
    show_ = std::move(s);

    if (show_->scripted) {
        // The script is sent whole, also what follows a close: it is there to try every order.
        // The ad leaves the screen at its first close or error, or at the script's end.
        const auto script = settings_.replies;
        // The id tells this show from a later one. With the script "close, reward", the close
        // handler may already have started another ad when the reward arrives, and that ad must
        // not be ended by it.
        const uint64_t id = show_->id;
        for (size_t i = 0; i < script.size(); ++i) {
            // For "open, reward, close" with a gap of 0.5, the replies fall due at 0, 0.5 and 1
            // second and the ad leaves at the last. The callbacks are copied into each step
            // because those in show_ are gone after the first close.
            bool ends = script[i] == "close" || script[i] == "error" || i + 1 == script.size();
            later(double(i) * settings_.replyGap,
                  [this, r = script[i], ends, id, zoneId, open = show_->onOpen, close = show_->onClose,
                   reward = show_->onReward, error = show_->onError] {
                      // No close reply from finishShow here, as the script sends its own. Clearing
                      // the show first lets the handler start the next one.
                      if (ends && show_ && show_->id == id) finishShow(false);
                      if (r == "open") open(zoneId);
                      else if (r == "close") close(zoneId);
                      else if (r == "reward") reward(zoneId);
                      else error({zoneId, "scripted error"});
                  });
        }
        return;
    }
    later(0, [this, zoneId, id = show_->id] {
        if (show_ && show_->id == id) {
            // Called through a copy, because the handler may end the show and destroy the stored
            // function while it runs.
            auto f = show_->onOpen;
            f(zoneId);
        }
    });
}

void HouseAdNetwork::finishShow(bool closeReply) {
    if (!show_) return;
    // The show is moved out and show_ emptied before the close reply, so the handler finds no ad
    // on screen and can call showAd. The local copy keeps the callback alive meanwhile.
    Show s = std::move(*show_);
    show_.reset();
    if (GameObject* root = s.root.get()) world_.destroy(root);
    if (closeReply && s.onClose) s.onClose(s.zoneId);
}

bool HouseAdNetwork::closeControlShown() const {
    if (!show_ || show_->scripted) return false;
    double t = now() - show_->start;
    // With the defaults of 3 and 5 the control comes at 3 seconds; an ad of only 2 seconds offers
    // it at its end.
    return t >= std::min(settings_.closeAfter, settings_.rewardTime);
}

bool HouseAdNetwork::pressClose() {
    if (!closeControlShown()) return false;
    tickShow();  // a reward that fell due this frame is sent before the close
    // tickShow may have ended the show itself, by autoClose_ or through the reward handler, so it
    // is checked again. Closing a rewarded ad at 3.5 of 5 seconds sends the close without a
    // reward.
    if (show_) finishShow(true);
    return true;
}

void HouseAdNetwork::tickShow() {
    if (!show_ || show_->scripted) return;
    double t = now() - show_->start;
    if (show_->kind == Kind::Rewarded && !show_->rewarded && t + 1e-9 >= settings_.rewardTime) {
        // Marked before the call, so a handler that presses close, which ticks again, does not
        // earn a second reward.
        show_->rewarded = true;
        auto f = show_->onReward;
        std::string id = show_->zoneId;
        f(id);
        if (!show_) return;
    }
    // No player headless: the viewer closes at the end, or after `watch` seconds.
    if (autoClose_) {
        // With a 5-second ad, a watch of 2 closes without a reward, and a watch of 6 rewards at 5
        // and closes at 6. When both fall due in one frame the reward has already gone out above.
        double closeAt = settings_.watch ? *settings_.watch : settings_.rewardTime;
        if (t + 1e-9 >= closeAt) {
            finishShow(true);
            return;
        }
    }
    if (Text* c = show_->countdown.get()) {
        // Rounds up, so 3.8 seconds left reads 4. The tiny subtraction stops a rounding error just
        // above 3 from showing as 4.
        int left = int(std::ceil(std::max(0.0, settings_.rewardTime - t) - 1e-9));
        if (show_->kind == Kind::Rewarded)
            c->text = left > 0 ? "Reward in " + std::to_string(left) : "Reward earned!";
        else
            c->text = left > 0 ? "Ad ends in " + std::to_string(left) : "";
    }
    // The share is held at 1 because the ad can stay up after its end, and a zero-length ad shows
    // a full bar instead of dividing by zero.
    if (Image* p = show_->progress.get())
        p->setFillAmount(settings_.rewardTime > 0 ? float(std::min(1.0, t / settings_.rewardTime)) : 1.0f);
    if (GameObject* b = show_->closeButton.get())
        if (!b->activeSelf() && closeControlShown()) b->setActive(true);
}

void HouseAdNetwork::animate(World&, float) {
    if (!pending_.empty()) {
        double t = now() + 1e-9;
        // Due replies are moved out before any is run: handlers may queue more, which would
        // disturb a loop over pending_. Those new replies wait for the next frame, even with no
        // delay.
        std::vector<Pending> due;
        for (size_t i = 0; i < pending_.size();) {
            if (pending_[i].due <= t) {
                due.push_back(std::move(pending_[i]));
                pending_.erase(pending_.begin() + long(i));
            } else {
                ++i;
            }
        }
        // Order follows the due time rather than the queue: a reply due at 2.0 goes before one due
        // at 2.5 that was queued earlier.
        std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
            return a.due != b.due ? a.due < b.due : a.seq < b.seq;
        });
        for (auto& p : due) p.fn();
    }
    // Runs after the replies, so an open that is due goes out ahead of a reward or close from the
    // same frame.
    tickShow();
}

void HouseAdNetwork::displayBanner() {
    // A loaded banner is used up by one display, so calling again without a new load changes
    // nothing.
    if (!bannerLoaded_) return;
    bannerLoaded_ = false;
    bannerShown_ = true;
    ++stats_.bannersDisplayed;
    if (overlay_ && !bannerRoot_) buildBanner();
}

void HouseAdNetwork::hideBanner() {
    bannerShown_ = false;
    if (GameObject* b = bannerRoot_.get()) world_.destroy(b);
    // Cleared so that the next displayBanner builds a new strip. bannerLoaded_ is left alone, so a
    // banner loaded but not yet displayed can still be used.
    bannerRoot_ = nullptr;
}

}  // namespace sr
