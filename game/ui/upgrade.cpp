#include "game/ui/upgrade.h"

#include <algorithm>

#include "game/levels/player_prefs.h"

namespace sr {

std::int32_t Upgrade::savedLevel(std::string_view key, std::int32_t absent) { return PlayerPrefs::getInt(key, absent); }

std::int32_t CubeUpgrade::currentLevel() {
    // A save edited by hand or damaged may hold anything: a run starts with at least one cube
    // and never with more than the top level gives.
    const std::int32_t saved = savedLevel(CurrentUpgradeKey, saved::CubeUPDefault);
    return std::clamp(saved, std::int32_t(0), saved::CubeUPMax) + 1;
}

std::int32_t GemUpgrade::GemMultiplier() { return savedLevel(CurrentUpgradeKey, saved::GemUpDefault) + 1; }

}  // namespace sr
