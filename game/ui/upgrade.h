#pragma once
// The two permanent upgrades sold on the start screen: more start cubes (CubeUpgrade) and a
// larger multiplier of the away-time gem reward (GemUpgrade). Each keeps its level in saved
// progress, has an authored price list, and offers exactly one of its two controls at a time:
// pay with gems when the saved wallet can, watch a rewarded ad when it cannot. The static values
// read saved progress directly and work with no upgrade object in the scene.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/handle.h"
#include "game/levels/saved_progress.h"

namespace sr {

class Text;
class TypeRegistry;

class Upgrade : public Component {
public:
    // --- authored ---
    Handle<Text> GemNum;            // the price of the next level, or "Max"
    Handle<Text> CurrentLevel_txt;  // "x " and the level + 1
    Handle<GameObject> AdBtn;
    Handle<GameObject> GemBtn;
    std::vector<std::int32_t> UpgradeCost;  // entry n: the price of going from level n to n + 1

    // The level saved under `key`, `absent` when there is none.
    static std::int32_t savedLevel(std::string_view key, std::int32_t absent);

    std::int32_t currentSavedLevel() const { return CurrentLevel; }
    // Whether a further level is on offer from the level last read.
    virtual bool canUpgrade() const = 0;
    // The price of the next level; 0 at the top (nothing is charged there).
    std::int32_t nextPrice() const;

    void start() override;
    unsigned frameCallbacks() const override { return 0; }
    static void reflect(TypeRegistry& registry);

protected:
    virtual std::string_view key() const = 0;
    virtual void onUpgraded() {}
    void payWithGems();
    void watchAd(const std::string& place);
    void onAdResult(bool succesfull);
    void Upgrade_();
    void UpdateUpgradeBtn();

    std::int32_t CurrentLevel = 0;
};

class CubeUpgrade : public Upgrade {
public:
    static constexpr std::string_view CurrentUpgradeKey = saved::CubeUP;

    // The number of cubes a run starts with: the saved level + 1 (saved level 0 when absent).
    static std::int32_t currentLevel();

    // The last price is never charged: the top level is the number of entries - 1.
    bool canUpgrade() const override { return CurrentLevel >= 0 && std::size_t(CurrentLevel) + 1 < UpgradeCost.size(); }

    void GemUpgrade() { payWithGems(); }
    void AdUpgrade() { watchAd("CubeUpgrade"); }
    void OnAdFinish(bool Succesfull) { onAdResult(Succesfull); }

    static void reflect(TypeRegistry& registry);

protected:
    std::string_view key() const override { return CurrentUpgradeKey; }
    void onUpgraded() override;
};

class GemUpgrade : public Upgrade {
public:
    static constexpr std::string_view CurrentUpgradeKey = saved::GemUp;

    // The multiplier of the away-time gem reward: the saved level + 1 (saved level 0 when absent).
    static std::int32_t GemMultiplier();

    // Every price is charged once: the top level is the number of entries.
    bool canUpgrade() const override { return CurrentLevel >= 0 && std::size_t(CurrentLevel) < UpgradeCost.size(); }

    void GemUpgradeType() { payWithGems(); }
    void AdUpgradeType() { watchAd("GemUpgrade"); }
    void OnADFinished(bool Succesfull) { onAdResult(Succesfull); }

    static void reflect(TypeRegistry& registry);

protected:
    std::string_view key() const override { return CurrentUpgradeKey; }
};

}  // namespace sr
