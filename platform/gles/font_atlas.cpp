/*
 * Packs one or two TrueType faces into a single coverage atlas at a few fixed sizes, and turns
 * UTF-8 text into positioned quads that sample it. load reads the fonts, lists the characters each
 * one has, then takes the packed result from a cache file or packs it and writes that file.
 * measure and layout pick the same packed size and scale it to the one asked for, so line widths
 * agree with where the glyphs land. Without a loaded regular face both give an empty result.
 */
#include "platform/gles/font_atlas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <unordered_map>

#include <stb/stb_truetype.h>

#include "platform/gles/cache_file.h"

namespace sr::gles {
namespace {

constexpr int kAtlasSize = 2048;
// Sizes each face is packed at, with the oversampling that keeps each one sharp when scaled.
struct PackSize {
    float pixels;
    int oversample;
};
// Must stay in ascending order, since pickSize takes the first entry that is large enough.
constexpr PackSize kSizes[] = {{18.0f, 2}, {36.0f, 2}, {72.0f, 1}};
constexpr int kSizeCount = int(std::size(kSizes));

// ASCII, Latin-1 and the few symbols a game UI uses (quotes, dashes, ellipsis, arrows, stars).
std::vector<int> codepointsToPack() {
    // The order matters as well as the content: it sets each glyph's index in the packed tables
    // and is hashed into the cache file's name.
    std::vector<int> cps;
    for (int c = 32; c < 127; ++c) cps.push_back(c);
    for (int c = 160; c < 256; ++c) cps.push_back(c);
    for (int c : {0x2013, 0x2014, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2026, 0x20AC, 0x2190,
                  0x2191, 0x2192, 0x2193, 0x21BB, 0x25B6, 0x25C6, 0x2605, 0x2606, 0x2665, 0x2713, 0x2715, 0xFFFD})
        cps.push_back(c);
    return cps;
}

}  // namespace

// One font with its packed glyphs. stb's info points into ttf, so those bytes must live unchanged
// as long as the face does. Entry i of codepoints is described by entry i of chars at every size,
// and indexOf maps a code point back to that i.
struct FontAtlas::Face {
    std::vector<unsigned char> ttf;
    stbtt_fontinfo info{};
    std::vector<int> codepoints;
    std::unordered_map<uint32_t, int> indexOf;
    std::vector<stbtt_packedchar> chars[kSizeCount];
    int ascent = 0, descent = 0, lineGap = 0;

    // A character that was not packed shows as '?', or as the first packed glyph when the face
    // lacks that too.
    int glyphIndex(uint32_t cp) const {
        auto it = indexOf.find(cp);
        if (it != indexOf.end()) return it->second;
        it = indexOf.find('?');
        return it != indexOf.end() ? it->second : 0;
    }
};

// Reads one code point at i, which must be inside s, and moves i on by at least one byte, so
// callers' loops end on damaged text too. The bytes E2 80 A6 give 2, then 2 * 64 + 0 = 128, then
// 128 * 64 + 38 = 8230, the ellipsis 0x2026.
uint32_t nextCodepoint(std::string_view s, size_t& i) {
    const auto c = static_cast<unsigned char>(s[i]);
    size_t extra = 0;
    uint32_t cp = 0;
    if (c < 0x80) {
        ++i;
        return c;
    } else if ((c >> 5) == 0x6) {
        extra = 1, cp = c & 0x1Fu;
    } else if ((c >> 4) == 0xE) {
        extra = 2, cp = c & 0x0Fu;
    } else if ((c >> 3) == 0x1E) {
        extra = 3, cp = c & 0x07u;
    } else {
        ++i;
        return 0xFFFD;
    }
    bool ok = i + extra < s.size();
    for (size_t k = 1; ok && k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) ok = false;
        else cp = (cp << 6) | (cc & 0x3Fu);
    }
    // Only the lead byte is skipped, so a valid character right after a cut-off sequence is still
    // decoded.
    if (!ok) {
        ++i;
        return 0xFFFD;
    }
    i += extra + 1;
    return cp;
}

std::vector<uint32_t> decodeUtf8(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) out.push_back(nextCodepoint(s, i));
    return out;
}

// Defaulted here rather than in the header because destroying a unique_ptr to Face needs the
// complete type.
FontAtlas::FontAtlas() = default;
FontAtlas::~FontAtlas() = default;
FontAtlas::FontAtlas(FontAtlas&&) noexcept = default;
FontAtlas& FontAtlas::operator=(FontAtlas&&) noexcept = default;

bool FontAtlas::loaded() const { return faces_[0] != nullptr; }

namespace {

constexpr char kCacheMagic[8] = {'S', 'R', 'F', 'O', 'N', 'T', '1', '\n'};
constexpr size_t kMaxFontBytes = size_t(64) << 20;
constexpr size_t kMaxCacheBytes = size_t(16) << 20;  // far above any atlas this packs

}  // namespace

// The name itself carries the key: another font or setting gives another name, so a stale atlas is
// not found rather than having to be detected. Change the magic when the file layout changes.
std::string FontAtlas::cacheFileFor(const std::string& cacheFolder, const std::vector<unsigned char>& regular,
                                    const std::vector<unsigned char>& bold) {
    // Everything the atlas is made from: the packing's settings and both fonts.
    uint64_t h = hash64(kCacheMagic, sizeof kCacheMagic, 0);
    const int settings[] = {kAtlasSize, kSizeCount, int(bold.size())};
    h = hash64(settings, sizeof settings, h);
    h = hash64(kSizes, sizeof kSizes, h);
    const std::vector<int> cps = codepointsToPack();
    h = hash64(cps.data(), cps.size() * sizeof(int), h);
    h = hash64(regular.data(), regular.size(), h);
    h = hash64(bold.data(), bold.size(), h);
    char name[40];
    std::snprintf(name, sizeof name, "atlas-%016llx.bin", static_cast<unsigned long long>(h));
    return (std::filesystem::path(cacheFolder) / name).string();
}

// Expects the faces' codepoints to be filled in already. Everything is parsed into locals and the
// faces and members change only after the last check, so a false return leaves the caller free to
// pack from scratch.
bool FontAtlas::readCache(const std::string& file, std::unique_ptr<Face> faces[2]) {
    std::vector<uint8_t> bytes;
    if (!readWholeFile(file, bytes, kMaxCacheBytes)) return false;
    // The 20 bytes are three 4-byte header fields and the 8-byte checksum; this also keeps the
    // subtraction below from wrapping.
    if (bytes.size() < sizeof kCacheMagic + 20 || std::memcmp(bytes.data(), kCacheMagic, sizeof kCacheMagic) != 0)
        return false;
    const size_t body = bytes.size() - 8;
    ByteReader sum{bytes, body};
    uint64_t stored = 0;
    if (!sum.get(stored) || stored != hash64(bytes.data(), body)) return false;
    ByteReader r{bytes, sizeof kCacheMagic};
    uint32_t width = 0, height = 0, faceCount = 0;
    if (!r.get(width) || !r.get(height) || !r.get(faceCount)) return false;
    // The last test accepts powers of two only: 512 & 511 is 0, while 768 & 767 is 512.
    if (width != uint32_t(kAtlasSize) || height < 1 || height > uint32_t(kAtlasSize) || (height & (height - 1)) != 0)
        return false;
    if (faceCount != (faces[1] ? 2u : 1u)) return false;
    std::vector<stbtt_packedchar> chars[2][kSizeCount];
    for (uint32_t f = 0; f < faceCount; ++f)
        for (int s = 0; s < kSizeCount; ++s) {
            uint32_t n = 0;
            if (!r.get(n) || n != faces[f]->codepoints.size()) return false;
            chars[f][s].resize(n);
            for (stbtt_packedchar& c : chars[f][s]) {
                if (!(r.get(c.x0) && r.get(c.y0) && r.get(c.x1) && r.get(c.y1) && r.getFloat(c.xoff) &&
                      r.getFloat(c.yoff) && r.getFloat(c.xadvance) && r.getFloat(c.xoff2) && r.getFloat(c.yoff2)))
                    return false;
                // A box outside the atlas would point a glyph at texels that are not there.
                if (c.x0 > c.x1 || c.y0 > c.y1 || c.x1 > width || c.y1 > height) return false;
            }
        }
    const size_t texels = size_t(width) * size_t(height);
    if (body - r.at != texels) return false;
    for (uint32_t f = 0; f < faceCount; ++f)
        for (int s = 0; s < kSizeCount; ++s) faces[f]->chars[s] = std::move(chars[f][s]);
    // The texels are the file's last part but for the checksum: moved down in place, not copied.
    bytes.erase(bytes.begin(), bytes.begin() + std::ptrdiff_t(r.at));
    // Drops the 8 checksum bytes left at the end.
    bytes.resize(texels);
    coverage_ = std::move(bytes);
    width_ = int(width);
    height_ = int(height);
    return true;
}

// Field order and widths must mirror readCache. The checksum goes last and covers all the bytes
// before it.
bool FontAtlas::writeCache(const std::string& file, const std::unique_ptr<Face> faces[2]) const {
    ByteWriter w;
    // The extra 64 KB covers the glyph records: at most 213 characters, three sizes and two faces
    // at 28 bytes each come to 35784 bytes.
    w.bytes.reserve(coverage_.size() + 64 * 1024);
    w.putBytes(kCacheMagic, sizeof kCacheMagic);
    w.put(uint32_t(width_));
    w.put(uint32_t(height_));
    w.put(faces[1] ? 2u : 1u);
    for (int f = 0; f < 2; ++f) {
        if (!faces[f]) continue;
        for (int s = 0; s < kSizeCount; ++s) {
            w.put(uint32_t(faces[f]->chars[s].size()));
            for (const stbtt_packedchar& c : faces[f]->chars[s]) {
                for (uint16_t v : {c.x0, c.y0, c.x1, c.y1}) w.put(v);
                for (float v : {c.xoff, c.yoff, c.xadvance, c.xoff2, c.yoff2}) w.putFloat(v);
            }
        }
    }
    w.putBytes(coverage_.data(), coverage_.size());
    w.put(hash64(w.bytes.data(), w.bytes.size()));
    std::error_code ec;
    // The error is ignored, since replaceFile fails anyway if the folder is not there.
    std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ec);
    return replaceFile(file, w.bytes);
}

// Works on local faces and installs them at the end, so after a failure the glyphs of an earlier
// load are still in place. Only the regular font can cause a read or parse error; a bold one that
// fails leaves faces[1] null and text falls back to regular.
bool FontAtlas::load(const std::string& regularPath, const std::string& boldPath, std::string& error,
                     const std::string& cacheFolder) {
    cacheUse_ = CacheUse::Off;
    const std::string paths[2] = {regularPath, boldPath};
    std::unique_ptr<Face> faces[2];
    for (int f = 0; f < 2; ++f) {
        auto face = std::make_unique<Face>();
        if (!readWholeFile(paths[f], face->ttf, kMaxFontBytes)) {
            if (f == 1) break;  // bold is optional
            error = "font " + paths[f] + ": cannot read the file";
            return false;
        }
        if (!stbtt_InitFont(&face->info, face->ttf.data(),
                            stbtt_GetFontOffsetForIndex(face->ttf.data(), 0))) {
            if (f == 1) break;
            error = "font " + paths[f] + ": not a TrueType font stb_truetype can read";
            return false;
        }
        stbtt_GetFontVMetrics(&face->info, &face->ascent, &face->descent, &face->lineGap);
        faces[f] = std::move(face);
    }
    const std::vector<int> cps = codepointsToPack();
    // The space is kept even when the face has no glyph for it. The lists must be complete before
    // readCache, which compares their sizes with the file's.
    for (auto& face : faces) {
        if (!face) continue;
        // Only pack what the face has, so lookups never land on an empty box.
        for (int cp : cps)
            if (stbtt_FindGlyphIndex(&face->info, cp) != 0 || cp == ' ') face->codepoints.push_back(cp);
        for (size_t i = 0; i < face->codepoints.size(); ++i)
            face->indexOf[uint32_t(face->codepoints[i])] = int(i);
    }

    std::string cacheFile;
    bool cachePresent = false;
    if (!cacheFolder.empty()) {
        cacheFile = cacheFileFor(cacheFolder, faces[0]->ttf, faces[1] ? faces[1]->ttf : std::vector<unsigned char>{});
        if (readCache(cacheFile, faces)) {
            faces_[0] = std::move(faces[0]);
            faces_[1] = std::move(faces[1]);
            cacheUse_ = CacheUse::Hit;
            return true;
        }
        std::error_code ec;
        // Asked before packing, as writeCache will create the file: this tells a rejected cache
        // from one that was never there.
        cachePresent = std::filesystem::exists(cacheFile, ec);
    }

    std::vector<uint8_t> pixels(size_t(kAtlasSize) * kAtlasSize, 0);
    stbtt_pack_context pc;
    // Stride 0 means tightly packed rows, and the 1 is the padding in texels between glyphs.
    if (!stbtt_PackBegin(&pc, pixels.data(), kAtlasSize, kAtlasSize, 0, 1, nullptr)) {
        error = "font atlas: stbtt_PackBegin failed";
        return false;
    }
    for (auto& face : faces) {
        if (!face) continue;
        for (int s = 0; s < kSizeCount; ++s) {
            // Sized before its data pointer goes to stb, which writes one record per code point
            // into it.
            face->chars[s].resize(face->codepoints.size());
            stbtt_pack_range range{};
            range.font_size = kSizes[s].pixels;
            range.array_of_unicode_codepoints = face->codepoints.data();
            range.num_chars = int(face->codepoints.size());
            range.chardata_for_range = face->chars[s].data();
            stbtt_PackSetOversampling(&pc, unsigned(kSizes[s].oversample),
                                      unsigned(kSizes[s].oversample));
            if (!stbtt_PackFontRanges(&pc, face->ttf.data(), 0, &range, 1)) {
                stbtt_PackEnd(&pc);
                error = "font atlas: glyphs at " + std::to_string(int(kSizes[s].pixels)) +
                        " px do not fit a " + std::to_string(kAtlasSize) + " px atlas";
                return false;
            }
        }
    }
    stbtt_PackEnd(&pc);
    // The glyphs fill the atlas from the top: only the rows down to the lowest box are kept, to
    // the next power of two, so the texture the renderer uploads at its start is no larger than
    // needed and every glyph's atlas coordinates stay exact binary fractions.
    int used = 1;
    for (const auto& face : faces)
        if (face)
            for (const auto& sized : face->chars)
                for (const stbtt_packedchar& c : sized) used = std::max(used, int(c.y1));
    // Lowest box at row 600 gives a height of 1024. The width stays as packed, so cutting rows off
    // the end moves no texel.
    int height = 1;
    while (height < used) height *= 2;
    pixels.resize(size_t(kAtlasSize) * size_t(height));
    pixels.shrink_to_fit();
    width_ = kAtlasSize;
    height_ = height;
    coverage_ = std::move(pixels);
    // A failed write is only recorded in cacheUse_; the atlas in memory is complete and load still
    // succeeds.
    if (!cacheFile.empty())
        cacheUse_ = !writeCache(cacheFile, faces) ? CacheUse::Unwritten
                    : cachePresent                ? CacheUse::Rejected
                                                  : CacheUse::Stored;
    // Moved last, because writeCache above still reads them.
    faces_[0] = std::move(faces[0]);
    faces_[1] = std::move(faces[1]);
    return true;
}

namespace {

// Prefers shrinking a larger packed size, but allows about 5% of enlargement: 18.5 needs 17.6 and
// gets 18, 20 needs 19 and gets 36. Above the largest size, 72 is stretched.
int pickSize(float pixelSize) {
    for (int s = 0; s < kSizeCount; ++s)
        if (kSizes[s].pixels >= pixelSize * 0.95f) return s;
    return kSizeCount - 1;
}

}  // namespace

float FontAtlas::measure(std::string_view text, float pixelSize, bool bold) const {
    if (!loaded() || pixelSize <= 0.0f) return 0.0f;
    const Face& face = *(bold && faces_[1] ? faces_[1] : faces_[0]);
    const int s = pickSize(pixelSize);
    const float scale = pixelSize / kSizes[s].pixels;
    // Kerning comes in font units and is scaled straight to the target size, while the packed
    // advances are in pixels of the chosen size and use scale.
    const float kernScale = stbtt_ScaleForPixelHeight(&face.info, pixelSize);
    float w = 0.0f;
    uint32_t prev = 0;
    for (size_t i = 0; i < text.size();) {
        const uint32_t cp = nextCodepoint(text, i);
        // prev is 0 only before the first character, which has nothing to kern against.
        if (prev) w += float(stbtt_GetCodepointKernAdvance(&face.info, int(prev), int(cp))) * kernScale;
        w += face.chars[s][size_t(face.glyphIndex(cp))].xadvance * scale;
        prev = cp;
    }
    return w;
}

TextLayout FontAtlas::layout(std::string_view text, float pixelSize, bool bold, glm::vec2 min,
                             glm::vec2 max, render::TextAlign align) const {
    TextLayout out;
    layout(text, pixelSize, bold, min, max, align, out);
    return out;
}

void FontAtlas::layout(std::string_view text, float pixelSize, bool bold, glm::vec2 min, glm::vec2 max,
                       render::TextAlign align, TextLayout& out) const {
    // Cleared rather than replaced, so a caller that passes the same layout again reuses its
    // storage.
    out.quads.clear();
    out.lines = 0;
    out.width = 0.0f;
    if (!loaded() || pixelSize <= 0.0f || text.empty()) return;
    const Face& face = *(bold && faces_[1] ? faces_[1] : faces_[0]);
    const int s = pickSize(pixelSize);
    const float scale = pixelSize / kSizes[s].pixels;
    const float fscale = stbtt_ScaleForPixelHeight(&face.info, pixelSize);
    const float boxWidth = max.x - min.x;

    // Break into lines: hard breaks first, then wrap at spaces when a line is wider than the box.
    // Words joined by their single spaces are the text itself, so a line is a view into it.
    std::vector<std::string_view>& lines = lines_;
    // The member's storage is reused between calls; its views point into text and mean nothing
    // once this call returns.
    lines.clear();
    size_t start = 0;
    // The <= lets a trailing newline count: "a\n" gives the line "a" and an empty one.
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        std::string_view para = text.substr(start, end - start);
        size_t lineStart = 0, lineEnd = 0;  // the line so far: para[lineStart, lineEnd)
        size_t w = 0;
        while (w <= para.size()) {
            size_t sp = para.find(' ', w);
            if (sp == std::string_view::npos) sp = para.size();
            // The first word of a line is taken unmeasured, so one wider than the box gets a line
            // to itself and overflows. With room for "aa bb", the text "aa bb cc" grows to [0, 5),
            // finds the whole too wide, stores "aa bb" and restarts at 6.
            if (lineEnd == lineStart) {
                lineStart = w;
            } else if (boxWidth > 0.0f && measure(para.substr(lineStart, sp - lineStart), pixelSize, bold) > boxWidth) {
                lines.push_back(para.substr(lineStart, lineEnd - lineStart));
                lineStart = w;
            }
            lineEnd = sp;
            w = sp + 1;
        }
        lines.push_back(para.substr(lineStart, lineEnd - lineStart));
        start = end + 1;
    }

    const float ascent = float(face.ascent) * fscale, descent = float(face.descent) * fscale;
    const float lineHeight = float(face.ascent - face.descent + face.lineGap) * fscale;
    const float n = float(lines.size());
    const float cy = 0.5f * (min.y + max.y);
    // Y points up and descent is negative. With ascent 30, descent -10, one line and centre 100,
    // the baseline is 90 and the line spans 80 to 120. Each further line raises the first baseline
    // by half a line height.
    float baseline = std::round(cy - 0.5f * (ascent + descent) + 0.5f * (n - 1.0f) * lineHeight);
    out.lines = int(lines.size());

    for (const std::string_view line : lines) {
        const float lw = measure(line, pixelSize, bold);
        out.width = std::max(out.width, lw);
        float pen = align == render::TextAlign::Left    ? min.x
                    : align == render::TextAlign::Right ? max.x - lw
                                                        : 0.5f * (min.x + max.x) - 0.5f * lw;
        pen = std::round(pen);
        uint32_t prev = 0;
        for (size_t i = 0; i < line.size();) {
            const uint32_t cp = nextCodepoint(line, i);
            if (prev) pen += float(stbtt_GetCodepointKernAdvance(&face.info, int(prev), int(cp))) * fscale;
            prev = cp;
            const int idx = face.glyphIndex(cp);
            // Reset for each glyph, so that stb returns a quad relative to the pen and x comes
            // back as the bare advance.
            float x = 0.0f, y = 0.0f;
            stbtt_aligned_quad q;
            stbtt_GetPackedQuad(face.chars[s].data(), width_, height_, idx, &x, &y, &q, 0);
            // Glyphs without a box, such as the space, only move the pen.
            if (q.x1 > q.x0 && q.y1 > q.y0) {
                GlyphQuad g;
                // stb's y points down, so its bottom edge y1 becomes the quad's minimum, and t1
                // goes with it to keep the glyph upright.
                g.min = {pen + q.x0 * scale, baseline - q.y1 * scale};
                g.max = {pen + q.x1 * scale, baseline - q.y0 * scale};
                g.uvMin = {q.s0, q.t1};
                g.uvMax = {q.s1, q.t0};
                out.quads.push_back(g);
            }
            pen += x * scale;
        }
        // The step is rounded like the first baseline, so every line sits on a whole pixel.
        baseline -= std::round(lineHeight);
    }
}

}  // namespace sr::gles
