#pragma once
// The start-cube upgrade. For now only its key and its static value, which
// reads saved progress directly and works with no upgrade object in the scene; the behaviour
// (buttons, prices, ad path) joins this class with the Upgrades work.

#include <cstdint>
#include <string_view>

#include "game/levels/saved_progress.h"

namespace sr {

class CubeUpgrade {
public:
    static constexpr std::string_view CurrentUpgradeKey = saved::CubeUP;

    // The number of cubes a run starts with: the saved level + 1 (saved level 0 when absent).
    static std::int32_t currentLevel();
};

}  // namespace sr
