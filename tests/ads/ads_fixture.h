#pragma once
// A world with the game's types, a scripted network installed and, on demand, a facade with
// chosen zone ids. Real time is moved by the fixture, as the program's loop does.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/game_types.h"
#include "scripted_network.h"

namespace sr::test {

class AdsTest : public ::testing::Test {
protected:
    AdsTest() {
        registerGameTypes(registry);
        world = std::make_unique<World>(registry);
        AdNetwork::install(&net);
    }
    ~AdsTest() override {
        world.reset();
        AdNetwork::install(nullptr);
        VelmoraAd::Reset();
    }

    VelmoraAdManager* makeFacade(const std::string& banner = "banner-zone", const std::string& rewarded = "rewarded-zone",
                                 const std::string& interstitial = "interstitial-zone") {
        world->beginCreation();
        GameObject* o = world->createObject("Ads");
        auto* m = o->addComponent<VelmoraAdManager>();
        m->bannerZone->zoneGoogle = banner;
        m->rewardedZone->zoneGoogle = rewarded;
        m->interstitialZone->zoneGoogle = interstitial;
        world->endCreation();
        return m;
    }
    // Frames of 0.1 s of real time.
    void run(double seconds) {
        int n = int(seconds * 10.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            world->clock().realTime += 0.1;
            world->frame(0.1f);
        }
    }
    // Loads every zone the loader has asked for.
    void loadAll() {
        for (auto& r : net.requests)
            if (r.onLoaded) r.onLoaded(r.zoneId);
    }

    TypeRegistry registry;
    std::unique_ptr<World> world;
    ScriptedNetwork net;
    LogCapture log;
};

}  // namespace sr::test
