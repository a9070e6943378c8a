#pragma once
// One weighted pool of tile templates for the level generator (GameManager::GenerateLevel), and
// the generator's authored number of tile positions. Plain records, authored inside GameManager.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/prefab.h"
#include "engine/data/field_codec_fwd.h"

namespace sr {

class Random;

struct MapSegment {
    std::vector<PrefabRef> Platforms;  // a template leaves the list when it is placed
    float Chance = 0.0f;               // weight in percent; changes while a track is built
    float DecreaseMultiplier = 0.5f;   // share of its weight the pool keeps at each use
    bool HasLimit = false;
    std::int32_t LimitAmount = 0;      // uses left when HasLimit

    // Takes one template at random out of Platforms (null when there is none left).
    PrefabRef GetRandomPlatform(Random& random);
    // Records one use; true while the pool stays in the draw.
    bool UseTile();
};

// Tile positions: drawn from x inclusive to y exclusive.
struct TileAmount {
    std::int32_t x = 0;
    std::int32_t y = 0;
};

// The largest y a generated track may ask for: a typo must not build a million tiles.
inline constexpr std::int32_t kMaxTileAmount = 1000;

template <>
struct FieldCodec<MapSegment> {
    static std::string name() { return "tile pool {Platforms, Chance, DecreaseMultiplier, HasLimit, LimitAmount}"; }
    static bool read(JsonIn j, MapSegment& v, LoadContext& ctx, std::string& err);
    static void write(const MapSegment& v, JsonOut j);
};

// The pool list as a whole: the weights add up to 100 and none is 100 beside other pools.
template <>
struct FieldCodec<std::vector<MapSegment>> {
    static std::string name() { return "list of tile pools"; }
    static bool read(JsonIn j, std::vector<MapSegment>& v, LoadContext& ctx, std::string& err);
    static void write(const std::vector<MapSegment>& v, JsonOut j);
};

template <>
struct FieldCodec<TileAmount> {
    static std::string name() { return "tile amount [x, y]"; }
    static bool read(JsonIn j, TileAmount& v, LoadContext& ctx, std::string& err);
    static void write(const TileAmount& v, JsonOut j);
};

}  // namespace sr
