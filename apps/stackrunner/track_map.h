#pragma once
// A top-down picture of a level's whole track, drawn from the objects of the loaded scene: the
// track pieces, loose cubes, walls (moving ones with their path), lava, gems, speed pads,
// magnets, turns, checkpoints, the progress end and the finish steps. For level designers.

#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

namespace sr {
class World;
}

namespace sr::app {

struct TrackMap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // rows bottom first; +z (the start heading) points up
    float pixelsPerUnit = 0.0f;
    // What the track holds: cubes, walls, lava, gems, speed pads, magnets, turns, checkpoints,
    // finish steps, and the generated tiles and seed when the scene built its track.
    nlohmann::json counts;
};

TrackMap drawTrackMap(World& world, int maxPixels = 4000);

}  // namespace sr::app
