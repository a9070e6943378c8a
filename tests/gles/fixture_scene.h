#pragma once
// A small runner scene built in code: a track, a stack of checkered cubes under the rider, cubes
// to collect ahead, a gem with sparkles, a trail, sky, fog and a HUD (score, level, progress bar).
// The golden-image test and the render benchmark both draw it.

#include <memory>

#include "engine/render/render_list.h"

namespace sr::testing {

struct FixtureScene {
    std::shared_ptr<render::Texture> checker, tiles;  // cube faces, track tiles
    render::MaterialData stackCube, pickupCube, track, rail, rider, gem, wall;
    render::RenderList list;
};

// `extraCubes` more pickup cubes stand in rows along the track (all sharing one material).
std::unique_ptr<FixtureScene> makeFixtureScene(int width, int height, int extraCubes = 0);

// A w x h RGBA checker of two colours, `cells` squares a side.
std::shared_ptr<render::Texture> makeChecker(int size, int cells, glm::u8vec4 a, glm::u8vec4 b);

}  // namespace sr::testing
