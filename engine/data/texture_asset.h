#pragma once
// Textures as assets (kind "texture", content/textures/*.json). The game ships no image files:
// every texture is made from a few parameters (checkers, stripes, noise, gradients, solid).
//
//   {"kind": "checker", "size": [64, 64], "cells": [8, 8], "colors": ["#FFFFFF", "#D0D0D0"]}
//
// A TextureAsset is a render::Texture, so it goes straight into materials and UI draws.

#include <memory>
#include <string>

#include <glm/glm.hpp>
#include <nlohmann/json_fwd.hpp>

#include "engine/data/texture.h"

namespace sr {

class Content;
class LoadContext;

struct TextureAsset : render::Texture {
    static constexpr const char* kAssetKind = "texture";
    std::string assetName;

    // Pixel access in rows-bottom-first order; set bumps nothing, call touch() after edits.
    glm::vec4 pixel(int x, int y) const;
    void setPixel(int x, int y, const glm::vec4& c);
    void touch() { ++version; }
};
using TextureAssetPtr = std::shared_ptr<const TextureAsset>;

enum class TextureKind { Solid, Checker, Stripes, Noise, Gradient };
enum class GradientDirection { Vertical, Horizontal, Radial };

// The ranges of a texture's numbers (docs/content-format.md). 4096 x 4096 RGBA is 64 MiB, the
// most any one asset may allocate; the noise lattice period (scale << octaves) stays an int.
inline constexpr int kMaxTextureSize = 4096;
inline constexpr size_t kMaxTextureColors = 256;
inline constexpr int kMaxNoiseScale = 1024;
inline constexpr int kMaxNoiseOctaves = 12;

struct TextureRecipe {
    TextureKind kind = TextureKind::Solid;
    glm::ivec2 size{4, 4};
    std::vector<glm::vec4> colors{glm::vec4(1.0f)};
    glm::ivec2 cells{8, 8};        // checker: cells across and up
    int count = 8;                 // stripes: how many stripes (pairs of colours cycle)
    bool vertical = false;         // stripes run up (vertical lines) rather than across
    GradientDirection direction = GradientDirection::Vertical;  // gradient: colours from bottom to top
    float scale = 4.0f;            // noise: lattice cells across the texture
    int seed = 1;                  // noise
    int octaves = 3;               // noise
};

// Makes the pixels of a recipe; deterministic.
std::shared_ptr<TextureAsset> makeTexture(const TextureRecipe& recipe);

// The asset loader for kind "texture".
std::shared_ptr<const void> loadTextureAsset(const nlohmann::json& def, const std::string& name, LoadContext& ctx);

}  // namespace sr
