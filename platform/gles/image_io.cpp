#include "platform/gles/image_io.h"

#include <algorithm>
#include <cstring>

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace sr::gles {

bool writePng(const std::string& path, const Image& image, std::string& error) {
    if (image.empty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
        error = "png " + path + ": image is " + std::to_string(image.width) + "x" +
                std::to_string(image.height) + " with " + std::to_string(image.rgba.size()) +
                " bytes, expected width*height*4";
        return false;
    }
    stbi_flip_vertically_on_write(1);
    // No per-row filter and a shorter match search: stb tries every filter on every row, which
    // made a 1080x1920 shot take 200 ms; this takes 80, for files within a few percent of size.
    stbi_write_force_png_filter = 0;
    stbi_write_png_compression_level = 4;
    const int ok = stbi_write_png(path.c_str(), image.width, image.height, 4, image.rgba.data(),
                                  image.width * 4);
    stbi_flip_vertically_on_write(0);
    if (!ok) {
        error = "png " + path + ": could not write the file (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

bool readPng(const std::string& path, Image& image, std::string& error) {
    int w = 0, h = 0, channels = 0;
    stbi_set_flip_vertically_on_load(1);
    unsigned char* data = stbi_load(path.c_str(), &w, &h, &channels, 4);
    stbi_set_flip_vertically_on_load(0);
    if (!data) {
        error = "png " + path + ": " + (stbi_failure_reason() ? stbi_failure_reason() : "unreadable");
        return false;
    }
    image.width = w;
    image.height = h;
    image.rgba.assign(data, data + size_t(w) * size_t(h) * 4);
    stbi_image_free(data);
    return true;
}

void halveRgba(const uint8_t* rgba, int width, int height, std::vector<uint8_t>& out) {
    const int w = std::max(1, width / 2), h = std::max(1, height / 2);
    // Along a side of 1 the same texel is taken twice; an odd last row or column is left out.
    const int dx = width > 1 ? 1 : 0, dy = height > 1 ? 1 : 0;
    out.resize(size_t(w) * size_t(h) * 4);
    const size_t stride = size_t(width) * 4;
    for (int y = 0; y < h; ++y) {
        const uint8_t* row0 = rgba + size_t(2 * y * dy + 0) * stride;
        const uint8_t* row1 = rgba + size_t(2 * y * dy + dy) * stride;
        uint8_t* dst = out.data() + size_t(y) * size_t(w) * 4;
        for (int x = 0; x < w; ++x) {
            const size_t a = size_t(2 * x * dx) * 4, b = size_t(2 * x * dx + dx) * 4;
            for (size_t c = 0; c < 4; ++c)
                dst[size_t(x) * 4 + c] = uint8_t((row0[a + c] + row0[b + c] + row1[a + c] + row1[b + c] + 2) / 4);
        }
    }
}

}  // namespace sr::gles
