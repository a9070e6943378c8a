#include "platform/gles/image_io.h"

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

}  // namespace sr::gles
