#pragma once
// The saved-progress keys of the game: every key the game writes, its type, its default
// and its stored form. The classes that own a key (GameManager.CurrentLevelKey,
// UIManager.GEMKEY, ShopMenu.PurchasedKeys, ...) declare their constant from these.
// Keys are case-sensitive: "CubeUP" has two capitals, "GemUp" one.

#include <array>
#include <cstdint>
#include <string_view>

namespace sr::saved {

enum class Form {
    Integer,   // integer value
    Text,      // text value
    DateText,  // text value in the date text form (engine/prefs/date_text.h)
    Boolean,   // integer 1 or 0, only 1 reads as true (engine/prefs/prefs_values.h)
    IntArray,  // text value in the integer-array text form (engine/prefs/prefs_values.h)
};

// GameManager.CurrentLevelKey: the level to play, from 1; also the scene index (clamped).
inline constexpr std::string_view CurrentLevel = "CurrentLevel";
inline constexpr std::int32_t CurrentLevelDefault = 1;

// GameManager.LevelSeedKey: the seed of the generated level. When absent a fresh seed in
// [0, SelectedSeedDrawBound) is drawn at each read and not stored; the level advance stores one
// in [0, SelectedSeedStoreBound).
inline constexpr std::string_view SelectedSeed = "SelectedSeed";
inline constexpr std::int32_t SelectedSeedDrawBound = 200;
inline constexpr std::int32_t SelectedSeedStoreBound = 500;

// ShopMenu.CurrentItemKey: index of the chosen cube skin.
inline constexpr std::string_view CurrentCubeMat = "CurrentCubeMat";
inline constexpr std::int32_t CurrentCubeMatDefault = 0;

// GameManager.LastPlayKey: when the app was last quit; absent means no away-time reward.
inline constexpr std::string_view LastPlay = "LastPlay";

// UIManager.GEMKEY: the saved gem wallet.
inline constexpr std::string_view Gem = "Gem";
inline constexpr std::int32_t GemDefault = 0;

// GemUpgrade.CurrentUpgradeKey: gem-multiplier upgrades bought; the multiplier is this + 1.
inline constexpr std::string_view GemUp = "GemUp";
inline constexpr std::int32_t GemUpDefault = 0;

// CubeUpgrade.CurrentUpgradeKey: start-cube upgrades bought; the start cubes are this + 1.
inline constexpr std::string_view CubeUP = "CubeUP";
inline constexpr std::int32_t CubeUPDefault = 0;
// The highest start-cube level a save may hold: a run starts with 1 to CubeUPMax + 1 cubes
// (10,000 cubes took 8.8 s to stack, and a negative level left none).
inline constexpr std::int32_t CubeUPMax = 99;

// ShopMenu.PurchasedKeys: indexes of the unlocked skins; absent reads as PCubesDefaultSize
// copies of PCubesDefaultValue, that is [0].
inline constexpr std::string_view PCubes = "PCubes";
inline constexpr std::int32_t PCubesDefaultValue = 0;
inline constexpr int PCubesDefaultSize = 1;

// RateUs.isRateDone: whether the player has rated the game.
inline constexpr std::string_view IsRateDone = "isRateDone";
inline constexpr bool IsRateDoneDefault = false;

struct KeyInfo {
    std::string_view key;
    Form form;
    std::string_view owner;         // the constant that declares it
    std::string_view whenAbsent;    // what reading it gives when absent, for people
    // The integers it may hold (Integer and Boolean forms), checked by `prefs set`.
    std::int32_t min = INT32_MIN, max = INT32_MAX;
};

inline constexpr std::array<KeyInfo, 9> Keys{{
    {CurrentLevel, Form::Integer, "GameManager.CurrentLevelKey", "reads as 1", 1, 1000000},
    {SelectedSeed, Form::Integer, "GameManager.LevelSeedKey", "a fresh random seed in [0, 200) at each read", 0},
    {CurrentCubeMat, Form::Integer, "ShopMenu.CurrentItemKey", "reads as 0", 0, 1000},
    {LastPlay, Form::DateText, "GameManager.LastPlayKey", "no away-time reward"},
    {Gem, Form::Integer, "UIManager.GEMKEY", "reads as 0", 0, 1000000000},
    {GemUp, Form::Integer, "GemUpgrade.CurrentUpgradeKey", "reads as 0", 0, 99},
    {CubeUP, Form::Integer, "CubeUpgrade.CurrentUpgradeKey", "reads as 0", 0, CubeUPMax},
    {PCubes, Form::IntArray, "ShopMenu.PurchasedKeys", "reads as [0]"},
    {IsRateDone, Form::Boolean, "RateUs.isRateDone", "reads as false", 0, 1},
}};

constexpr const KeyInfo* findKey(std::string_view key) {
    for (const auto& info : Keys)
        if (info.key == key) return &info;
    return nullptr;
}

}  // namespace sr::saved
