/*
 * Sells upgrade levels for gems or a watched ad, with the level kept in PlayerPrefs under a key
 * each subclass supplies. Both ways of paying end in Upgrade_, which raises and saves the level,
 * refreshes the buttons and then lets the subclass react through onUpgraded. Gameplay reads the
 * results through the static CubeUpgrade::currentLevel and GemUpgrade::GemMultiplier, which need
 * no instance.
 */
#include "game/ui/upgrade.h"

#include <algorithm>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/data/type_builder.h"
#include "engine/ui/graphics.h"
#include "game/ads/velmora_ad_manager.h"
#include "game/gameplay/player_controller.h"
#include "game/levels/player_prefs.h"
#include "game/ui/ui_manager.h"

namespace sr {

void Upgrade::reflect(TypeRegistry& r) {
    TypeBuilder<Upgrade>(r, "Upgrade")
        .field("GemNum", &Upgrade::GemNum)
        .field("CurrentLevel_txt", &Upgrade::CurrentLevel_txt)
        .field("AdBtn", &Upgrade::AdBtn)
        .field("GemBtn", &Upgrade::GemBtn)
        .field("UpgradeCost", &Upgrade::UpgradeCost);
}

void CubeUpgrade::reflect(TypeRegistry& r) {
    TypeBuilder<CubeUpgrade>(r, "CubeUpgrade")
        .base<Upgrade>()
        .op("GemUpgrade", &CubeUpgrade::GemUpgrade)
        .op("AdUpgrade", &CubeUpgrade::AdUpgrade)
        .op("OnAdFinish", &CubeUpgrade::OnAdFinish);
}

void GemUpgrade::reflect(TypeRegistry& r) {
    TypeBuilder<GemUpgrade>(r, "GemUpgrade")
        .base<Upgrade>()
        .op("GemUpgradeType", &GemUpgrade::GemUpgradeType)
        .op("AdUpgradeType", &GemUpgrade::AdUpgradeType)
        .op("OnADFinished", &GemUpgrade::OnADFinished);
}

std::int32_t Upgrade::savedLevel(std::string_view key, std::int32_t absent) { return PlayerPrefs::getInt(key, absent); }

// The price table is indexed by the current level: with {100, 250} and level 1 the next step costs
// 250. A 0 means there is nothing left to buy, not that it is free.
std::int32_t Upgrade::nextPrice() const {
    if (!canUpgrade()) return 0;
    return UpgradeCost[std::size_t(CurrentLevel)];
}

void Upgrade::start() { UpdateUpgradeBtn(); }

void Upgrade::UpdateUpgradeBtn() {
    if (!PlayerPrefs::hasKey(key())) PlayerPrefs::setInt(key(), 0);
    CurrentLevel = PlayerPrefs::getInt(key(), 0);
    // Levels are stored from 0 but shown from 1; the sum is done in 64 bits so the largest stored
    // value cannot overflow.
    if (CurrentLevel_txt) CurrentLevel_txt->setText("x " + std::to_string(std::int64_t(CurrentLevel) + 1));
    const bool more = canUpgrade();
    // The saved wallet decides, not the live one: gems not yet saved do not count.
    const bool canPay = more && UIManager::GemNum() >= nextPrice();
    // One button shows at a time: gems when the price is covered, the ad when it is not, and the
    // gem button again with "Max" at the top.
    if (GemBtn) GemBtn->setActive(!more || canPay);
    if (AdBtn) AdBtn->setActive(more && !canPay);
    if (GemNum) GemNum->setText(more ? std::to_string(nextPrice()) : std::string("Max"));
}

void Upgrade::payWithGems() {
    if (!canUpgrade()) return;
    UIManager* ui = UIManager::Instance.get();
    // UseGem saves the reduced wallet before Upgrade_ runs, so the button refresh that follows
    // sees the new balance.
    if (!ui || !ui->UseGem(nextPrice())) return;
    Upgrade_();
}

void Upgrade::watchAd(const std::string& place) {
    Handle<Upgrade> self(this);
    VelmoraAdManager::ShowRewardedAd(place, [self](bool succes) {
        if (Upgrade* u = self.get()) u->onAdResult(succes);
    });
}

void Upgrade::onAdResult(bool succesfull) {
    if (succesfull) Upgrade_();
}

void Upgrade::Upgrade_() {
    CurrentLevel += 1;
    // Must come before the refresh, which reads the level back from PlayerPrefs and would undo the
    // increment.
    PlayerPrefs::setInt(key(), CurrentLevel);
    UpdateUpgradeBtn();
    onUpgraded();
}

std::int32_t CubeUpgrade::currentLevel() {
    // A save edited by hand or damaged may hold anything: a run starts with at least one cube
    // and never with more than the top level gives.
    const std::int32_t saved = savedLevel(CurrentUpgradeKey, saved::CubeUPDefault);
    // A stored -3 is clamped to 0 and gives 1 cube.
    return std::clamp(saved, std::int32_t(0), saved::CubeUPMax) + 1;
}

void CubeUpgrade::onUpgraded() {
    // The stack on the track gets its extra cube at once.
    if (PlayerController::Instance) PlayerController::Instance->AddOne();
}

std::int32_t GemUpgrade::GemMultiplier() { return savedLevel(CurrentUpgradeKey, saved::GemUpDefault) + 1; }

}  // namespace sr
