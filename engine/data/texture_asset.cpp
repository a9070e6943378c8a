/*
 * Turns a texture definition in JSON into pixels on the CPU. loadTextureAsset() reads the keys
 * into a TextureRecipe, checks their ranges and returns null if the reader is not ok. Otherwise
 * makeTexture() colours the image one pixel at a time, with the helpers before it supplying the
 * noise and the blend along a list of colours. Equal recipes give equal pixels, since the noise is
 * a hash of seed and position and nothing else varies.
 */
#include "engine/data/texture_asset.h"

#include <algorithm>
#include <cmath>

#include "engine/data/asset_reader.h"

namespace sr {

// The names follow the order of the TextureKind enumerators; a new kind needs its name at the same
// position.
template <>
struct EnumNames<TextureKind> {
    static constexpr const char* names[] = {"solid", "checker", "stripes", "noise", "gradient"};
};
template <>
struct EnumNames<GradientDirection> {
    static constexpr const char* names[] = {"vertical", "horizontal", "radial"};
};

namespace {

// Clamped before the cast, so a value outside 0..1 cannot wrap around; 0.5 becomes 127.5 and
// rounds to 128.
uint8_t toByte(float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Value noise on an integer lattice, hashed from the seed: smooth, tileable across `period`.
float lattice(int x, int y, int period, int seed) {
    // % keeps the sign of x, so a period is added before the second %: x = -1 with period 4 gives
    // 3. Points one period apart hash alike, which is what lets the noise tile.
    x = ((x % period) + period) % period;
    y = ((y % period) + period) % period;
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // 24 bits fit a float exactly, so the result covers 0 to 1 with both ends possible.
    return float(h & 0xFFFFFF) / float(0xFFFFFF);
}

float valueNoise(float x, float y, int period, int seed) {
    int ix = int(std::floor(x)), iy = int(std::floor(y));
    float fx = x - float(ix), fy = y - float(iy);
    // Smoothed weights, flat at both ends of a cell, so no creases show along the lattice lines:
    // 0.25 becomes 0.0625 * 2.5 = 0.156.
    float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    float a = lattice(ix, iy, period, seed), b = lattice(ix + 1, iy, period, seed);
    float c = lattice(ix, iy + 1, period, seed), d = lattice(ix + 1, iy + 1, period, seed);
    return glm::mix(glm::mix(a, b, sx), glm::mix(c, d, sx), sy);
}

glm::vec4 ramp(const std::vector<glm::vec4>& colors, float t) {
    if (colors.empty()) return glm::vec4(1.0f);
    if (colors.size() == 1) return colors[0];
    t = std::clamp(t, 0.0f, 1.0f) * float(colors.size() - 1);
    // Keeps i + 1 inside the list when t is 1: with three colours t becomes 2, i is held at 1, and
    // the blend factor of 1 gives the last colour.
    size_t i = std::min(size_t(t), colors.size() - 2);
    return glm::mix(colors[i], colors[i + 1], t - float(i));
}

}  // namespace

glm::vec4 TextureAsset::pixel(int x, int y) const {
    // Four bytes a pixel: in a texture 4 wide, (1, 2) starts at byte (2 * 4 + 1) * 4 = 36. The
    // caller keeps x and y inside the image.
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    return glm::vec4(rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]) / 255.0f;
}

void TextureAsset::setPixel(int x, int y, const glm::vec4& c) {
    size_t i = (size_t(y) * size_t(width) + size_t(x)) * 4;
    for (int k = 0; k < 4; ++k) rgba[i + size_t(k)] = toByte(c[k]);
}

std::shared_ptr<TextureAsset> makeTexture(const TextureRecipe& r) {
    auto t = std::make_shared<TextureAsset>();
    t->width = std::max(1, r.size.x);
    t->height = std::max(1, r.size.y);
    t->rgba.assign(size_t(t->width) * size_t(t->height) * 4, 255);
    const auto& cols = r.colors.empty() ? std::vector<glm::vec4>{glm::vec4(1.0f)} : r.colors;
    // The noise tiles only when a whole number of lattice cells spans the texture, so a scale of
    // 2.6 becomes 3 and anything that rounds to 0 becomes 1.
    const int period = std::max(1, int(std::lround(r.scale)));
    for (int y = 0; y < t->height; ++y) {
        for (int x = 0; x < t->width; ++x) {
            // Sample at pixel centres, in 0..1 across the texture.
            float u = (float(x) + 0.5f) / float(t->width), v = (float(y) + 0.5f) / float(t->height);
            glm::vec4 c = cols[0];
            switch (r.kind) {
                case TextureKind::Solid: break;
                case TextureKind::Checker: {
                    int cx = int(u * float(std::max(1, r.cells.x))), cy = int(v * float(std::max(1, r.cells.y)));
                    // Neighbouring cells differ by one in cx + cy, so two colours alternate as on
                    // a chessboard and more of them run in diagonal bands.
                    c = cols[size_t(cx + cy) % cols.size()];
                    break;
                }
                case TextureKind::Stripes: {
                    int s = int((r.vertical ? u : v) * float(std::max(1, r.count)));
                    c = cols[size_t(s) % cols.size()];
                    break;
                }
                case TextureKind::Noise: {
                    float n = 0, amp = 1, total = 0;
                    float f = float(period);
                    int p = period;
                    // Each octave has half the weight and twice the frequency of the one before,
                    // and its period doubles too so that it still tiles. Three octaves weigh 1 +
                    // 0.5 + 0.25 = 1.75; dividing by that total brings n back to 0..1.
                    for (int o = 0; o < std::max(1, r.octaves); ++o) {
                        // Unsigned: the seed may be any int, and the next octaves' seeds wrap.
                        n += amp * valueNoise(u * f, v * f, p, int(uint32_t(r.seed) + uint32_t(o)));
                        total += amp;
                        amp *= 0.5f;
                        f *= 2;
                        p *= 2;
                    }
                    c = ramp(cols, n / total);
                    break;
                }
                case TextureKind::Gradient: {
                    // The radial ramp reaches its last colour at the middle of each edge; the
                    // corners would come to about 1.41 and are held at 1.
                    float g = r.direction == GradientDirection::Vertical     ? v
                              : r.direction == GradientDirection::Horizontal ? u
                                  : std::min(1.0f, 2.0f * glm::length(glm::vec2(u, v) - 0.5f));
                    c = ramp(cols, g);
                    break;
                }
            }
            t->setPixel(x, y, c);
        }
    }
    return t;
}

std::shared_ptr<const void> loadTextureAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx) {
    AssetReader in(def, ctx, "texture",
                   {"kind", "size", "colors", "cells", "count", "vertical", "direction", "scale", "seed", "octaves",
                    "filter", "repeat"});
    TextureRecipe r;
    in.get("kind", r.kind);
    // Sizes are read as floats and checked before they become integers.
    auto whole2 = [&](const char* key, glm::ivec2& out, float hi) {
        glm::vec2 v(out);
        if (!in.get(key, v)) return;
        // A fraction is refused, not cut off: 64.5 is an error and never becomes 64.
        if (!(v.x >= 1 && v.y >= 1 && v.x <= hi && v.y <= hi && v.x == std::floor(v.x) && v.y == std::floor(v.y))) {
            PathScope s(ctx, key);
            ctx.error("expected " + std::string(key) + " of whole numbers from 1 to " + AssetReader::number(hi) +
                      " each way, got " + in.at(key).dump());
            return;
        }
        out = glm::ivec2(v);
    };
    whole2("size", r.size, float(kMaxTextureSize));
    if (in.has("colors")) {
        std::vector<Color> cols;
        if (in.get("colors", cols)) {
            r.colors.assign(cols.begin(), cols.end());
            PathScope s(ctx, "colors");
            if (r.colors.empty()) ctx.error("expected at least one colour");
            if (r.colors.size() > kMaxTextureColors)
                ctx.error("expected at most " + std::to_string(kMaxTextureColors) + " colours, got " +
                          std::to_string(r.colors.size()));
        }
    }
    whole2("cells", r.cells, float(kMaxTextureSize));
    in.getIn("count", r.count, 1, kMaxTextureSize);
    in.get("vertical", r.vertical);
    in.get("direction", r.direction);
    in.getIn("scale", r.scale, 0.0f, float(kMaxNoiseScale));
    in.get("seed", r.seed);
    in.getIn("octaves", r.octaves, 1, kMaxNoiseOctaves);
    std::string filter = "linear";
    if (in.get("filter", filter) && filter != "linear" && filter != "nearest") {
        PathScope s(ctx, "filter");
        ctx.error("expected \"linear\" or \"nearest\", got \"" + filter + "\"");
    }
    bool repeat = true;
    in.get("repeat", repeat);
    // Asked once, after all keys, so one load can report several mistakes. makeTexture() raises
    // sizes below 1 but sets no upper limit, so it must not run on values refused here.
    if (!in.ok()) return nullptr;
    auto t = makeTexture(r);
    t->assetName = name;
    t->linear = filter == "linear";
    t->repeat = repeat;
    return t;
}

}  // namespace sr
