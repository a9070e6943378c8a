#pragma once
// A CPU image as materials, sprites and the renderer share it. Plain data: content makes them
// (engine/data/texture_asset.h), the renderer uploads them.

#include <cstdint>
#include <memory>
#include <vector>

namespace sr::render {

// A CPU image, RGBA8, rows bottom first. `version` changes whenever the pixels change, so a
// renderer can cache its upload by (pointer, version).
struct Texture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    uint64_t version = 1;
    bool repeat = true;   // wrap mode
    bool linear = true;   // filtering; false gives crisp pixel art
};
using TexturePtr = std::shared_ptr<const Texture>;

}  // namespace sr::render
