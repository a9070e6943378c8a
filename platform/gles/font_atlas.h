#pragma once
// Glyphs of the UI fonts packed into one coverage atlas with stb_truetype's pack API, and the
// layout of a label inside its rectangle. Pure CPU so layout is tested without GL.
//
// Each face is packed at a few pixel sizes; a label uses the nearest size at or above what it asks
// for and scales down, which keeps small text crisp and large text smooth.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_list.h"

namespace sr::gles {

struct GlyphQuad {
    glm::vec2 min, max;      // pixels, bottom-left origin
    glm::vec2 uvMin, uvMax;  // atlas coordinates; uvMin at min
};

struct TextLayout {
    std::vector<GlyphQuad> quads;
    int lines = 0;
    float width = 0.0f;  // of the widest line, pixels
};

class FontAtlas {
public:
    FontAtlas();
    ~FontAtlas();
    FontAtlas(const FontAtlas&) = delete;
    FontAtlas& operator=(const FontAtlas&) = delete;
    // Moved whole: packed on one thread, handed to the renderer on another.
    FontAtlas(FontAtlas&&) noexcept;
    FontAtlas& operator=(FontAtlas&&) noexcept;

    // The regular face is required; a missing bold face falls back to the regular one. With a
    // `cacheFolder`, the packed atlas is kept there in a file named by a hash of the two fonts'
    // bytes and the packing, and a later load with the same fonts reads it instead of packing
    // again; a damaged or mismatched file is ignored, packed afresh and written again. A folder
    // that cannot be made or written only means no cache.
    bool load(const std::string& regularPath, const std::string& boldPath, std::string& error,
              const std::string& cacheFolder = {});
    bool loaded() const;
    // What the last load did with the cache.
    enum class CacheUse { Off, Hit, Stored, Rejected, Unwritten };
    CacheUse cacheUse() const { return cacheUse_; }
    // The cache file a load of these font bytes uses.
    static std::string cacheFileFor(const std::string& cacheFolder, const std::vector<unsigned char>& regular,
                                    const std::vector<unsigned char>& bold);

    int width() const { return width_; }
    int height() const { return height_; }
    const std::vector<uint8_t>& coverage() const { return coverage_; }  // one byte per texel, top row first

    // Lays `text` (UTF-8, '\n' breaks lines, long lines wrap at spaces) out inside [min, max]:
    // aligned horizontally as asked, the block centred vertically.
    TextLayout layout(std::string_view text, float pixelSize, bool bold, glm::vec2 min,
                      glm::vec2 max, render::TextAlign align) const;
    // The same into `out`, reusing its storage: what a renderer calls every frame.
    void layout(std::string_view text, float pixelSize, bool bold, glm::vec2 min, glm::vec2 max,
                render::TextAlign align, TextLayout& out) const;
    // Width of one line of text at the given size.
    float measure(std::string_view text, float pixelSize, bool bold) const;

private:
    struct Face;
    std::unique_ptr<Face> faces_[2];
    bool readCache(const std::string& file, std::unique_ptr<Face> faces[2]);
    bool writeCache(const std::string& file, const std::unique_ptr<Face> faces[2]) const;

    int width_ = 0, height_ = 0;
    std::vector<uint8_t> coverage_;
    CacheUse cacheUse_ = CacheUse::Off;
    mutable std::vector<std::string_view> lines_;  // layout's scratch, kept between calls
};

// Splits UTF-8 into code points; malformed bytes become U+FFFD so a bad string still shows.
std::vector<uint32_t> decodeUtf8(std::string_view text);
// One code point of `text` from byte `i`, moving `i` past it.
uint32_t nextCodepoint(std::string_view text, size_t& i);

}  // namespace sr::gles
