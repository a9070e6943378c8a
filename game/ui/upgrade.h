#pragma once
// The two permanent upgrades (more start cubes, a larger gem multiplier) are one kind of thing
// with a level kept in saved progress; they differ by key and by what their level means. For now
// only their keys and static values, which read saved progress directly and work with no upgrade
// object in the scene; the behaviour (buttons, prices, ad path) joins Upgrade with the upgrades
// work.

#include <cstdint>
#include <string_view>

#include "game/levels/saved_progress.h"

namespace sr {

class Upgrade {
public:
    // The level saved under `key`, `absent` when there is none.
    static std::int32_t savedLevel(std::string_view key, std::int32_t absent);
};

class CubeUpgrade : public Upgrade {
public:
    static constexpr std::string_view CurrentUpgradeKey = saved::CubeUP;

    // The number of cubes a run starts with: the saved level + 1 (saved level 0 when absent).
    static std::int32_t currentLevel();
};

class GemUpgrade : public Upgrade {
public:
    static constexpr std::string_view CurrentUpgradeKey = saved::GemUp;

    // The multiplier of the away-time gem reward: the saved level + 1 (saved level 0 when absent).
    static std::int32_t GemMultiplier();
};

}  // namespace sr
