/*
 * Adds one to the saved level, so level 0 multiplies by 1.
 */
#include "game/ui/gem_upgrade.h"

#include "game/levels/player_prefs.h"

namespace sr {

std::int32_t GemUpgrade::GemMultiplier() {
    return PlayerPrefs::getInt(CurrentUpgradeKey, saved::GemUpDefault) + 1;
}

}  // namespace sr
