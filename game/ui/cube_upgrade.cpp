/*
 * Turns the saved level into a count: saved 2 gives 3.
 */
#include "game/ui/cube_upgrade.h"

#include "game/levels/player_prefs.h"

namespace sr {

std::int32_t CubeUpgrade::currentLevel() {
    return PlayerPrefs::getInt(CurrentUpgradeKey, saved::CubeUPDefault) + 1;
}

}  // namespace sr
