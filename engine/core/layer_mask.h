#pragma once
// A set of layers, written in files as a list of layer names (or a raw bit mask).

#include <cstdint>

namespace sr {

struct LayerMask {
    uint32_t bits = 0;
    bool contains(int layer) const { return (bits >> (layer & 31)) & 1u; }
    static LayerMask all() { return {0xFFFFFFFFu}; }
    bool operator==(const LayerMask&) const = default;
};

}  // namespace sr
