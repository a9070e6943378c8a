#pragma once
// PNG files to and from RGBA8 images whose rows run bottom first (GL's order and ours).

#include <cstdint>
#include <string>
#include <vector>

namespace sr::gles {

struct Image {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // rows bottom first
    bool empty() const { return width <= 0 || height <= 0; }
};

// Writes `image` as a PNG with its top row first, as viewers expect. On failure returns false
// and says why in `error`.
bool writePng(const std::string& path, const Image& image, std::string& error);
// Reads a PNG into RGBA8, rows bottom first.
bool readPng(const std::string& path, Image& image, std::string& error);

// The next mipmap level of a `width` x `height` RGBA8 image into `out`: max(1, width / 2) by
// max(1, height / 2), each texel the rounded mean of the 2x2 (or 2x1 along a side of 1) texels
// under it. Made here instead of by the driver, whose mipmap pass costs a shader compile on a
// software driver's first use.
void halveRgba(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out);

}  // namespace sr::gles
