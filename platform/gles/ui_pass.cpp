// The UI canvas and the development overlay: rects, images and text as quads in screen pixels,
// in runs by program (plain or textured) and texture, drawn last without depth.

#include <algorithm>
#include <cstdio>

#include <glm/gtc/type_ptr.hpp>

#include "platform/gles/renderer_impl.h"
#include "platform/gles/shaders.h"

namespace sr::gles {

// Builds both programs from the one source pair and points the sampler at unit 0 once: a uniform's
// value stays with its program, so flushUi only has to bind textures on that unit.
bool GlesRenderer::Impl::linkUiPrograms(std::string& error) {
    for (int v : {kUiPlain, kUiTextured}) {
        UiProgram& u = uiPrograms[v];
        u.id = v == kUiTextured ? linkProgram(shaders::kUiVertex, shaders::kUiFragment, "ui (textured)", error,
                                              "#define UI_TEXTURED 1\n")
                                : linkProgram(shaders::kUiVertex, shaders::kUiFragment, "ui", error);
        if (!u.id) return false;
        u.screen = glGetUniformLocation(u.id, "u_screen");
        u.texture = glGetUniformLocation(u.id, "u_texture");
        glUseProgram(u.id);
        // The plain build declares no sampler, so its location is -1 and is skipped.
        if (u.texture >= 0) glUniform1i(u.texture, 0);
    }
    glUseProgram(0);
    return true;
}

// Makes no GL call: it appends six vertices to uiVertices and one run index to uiQuadBatch, so
// quad q owns the vertices from q * 6. flushUi relies on that pairing.
void GlesRenderer::Impl::addUiQuad(GLuint texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                                   glm::vec2 uvMax, glm::vec4 color, glm::vec2 centre,
                                   glm::vec2 halfSize, glm::vec4 params) {
    const bool textured = texture != kAnyTexture;
    // Each run is one draw call. A quad joins the latest run of its program and texture when no run
    // drawn after that one touches it: the pixels it covers see the same blends in the same order.
    const auto sameKind = [&](const UiBatch& b) { return b.textured == textured && (!textured || b.texture == texture); };
    const glm::vec4 box(min, max);
    size_t run = uiBatches.size();
    // Searches from the newest run back. With runs font, plain, a new font quad joins the font run
    // only if it misses the plain run's box; otherwise it opens a third run and is drawn above the
    // plain one.
    for (size_t j = uiBatches.size(); j-- > 0;) {
        const UiBatch& b = uiBatches[j];
        if (sameKind(b)) {
            run = j;
            break;
        }
        // Quads that merely share an edge do not count as touching. The box is the union of a
        // run's quads, so a gap between them can stop the search early, which costs a draw call
        // but keeps the order right.
        if (b.box.x < box.z && box.x < b.box.z && b.box.y < box.w && box.y < b.box.w) break;
    }
    if (run == uiBatches.size()) {
        uiBatches.push_back({textured, texture, 0, 0, box});
    } else {
        UiBatch& b = uiBatches[run];
        // The box must grow with the run, or later quads could slip beneath this one.
        b.box = glm::vec4(glm::min(glm::vec2(b.box), min), glm::max(glm::vec2(b.box.z, b.box.w), max));
    }
    uiBatches[run].count += 6;
    uiQuadBatch.push_back(uint32_t(run));
    const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    for (int i : {0, 1, 2, 0, 2, 3})
        uiVertices.push_back({corners[i], uvs[i], color, glm::vec4(corners[i] - centre, halfSize), params});
}

// Queues one element back to front: its shadow, then its body. An element with text is text only:
// its sprite, fill and corner radius are not read.
void GlesRenderer::Impl::addUiElement(const render::UiDraw& ui) {
    if (ui.max.x <= ui.min.x || ui.max.y <= ui.min.y) return;
    // A clear element (a full-screen tap catcher, say) would cost a blended pass for no pixel.
    if (ui.color.a <= 0.0f && ui.shadowColor.a <= 0.0f) return;
    if (!ui.text.empty()) {
        float size = ui.fontSize;
        if (ui.shrinkToFit) {
            const float width = font.measure(ui.text, size, ui.bold), room = ui.max.x - ui.min.x;
            // Shrinks in proportion and never enlarges: size 20 measuring 200 in a room of 150
            // becomes 15.
            if (width > room) size *= room / width;
        }
        font.layout(ui.text, size, ui.bold, ui.min, ui.max, ui.align, textLayout);
        const TextLayout& layout = textLayout;
        // Text quads pass zero for centre and half size, since the shader's text branch takes its
        // cover from the atlas and not from the rounded edge.
        const glm::vec4 params(0.0f, kUiModeText, kNoRadialFill, 0.0f);
        if (ui.shadowColor.a > 0.0f) {
            const glm::vec2 off = glm::vec2(0.04f, -0.07f) * size;
            // All the shadows go in before the first glyph, so that no letter's shadow falls on
            // its neighbour.
            for (const GlyphQuad& g : layout.quads)
                addUiQuad(fontTexture, g.min + off, g.max + off, g.uvMin, g.uvMax, ui.shadowColor, {}, {}, params);
        }
        for (const GlyphQuad& g : layout.quads)
            addUiQuad(fontTexture, g.min, g.max, g.uvMin, g.uvMax, ui.color, {}, {}, params);
        return;
    }
    const glm::vec2 centre = 0.5f * (ui.min + ui.max), half = 0.5f * (ui.max - ui.min);
    if (ui.shadowColor.a > 0.0f) {
        // The shader's ramp reaches soft pixels either side of the shadow's outline, so growing by
        // twice that leaves room for it. A 200 by 60 element gets soft 4.5, a drop of 2.7 (y runs
        // upwards) and 9 pixels of growth.
        const float soft = std::clamp(0.15f * std::min(half.x, half.y), 3.0f, 14.0f);
        const glm::vec2 off(0.0f, -0.6f * soft);
        const glm::vec2 grow(2.0f * soft);
        const glm::vec2 lo = ui.min + off - grow, hi = ui.max + off + grow;
        const glm::vec4 params(ui.cornerRadius, kUiModeShadow, kNoRadialFill, soft);
        // An opaque plain element hides the shadow inside its rounded corners (one pixel in, where
        // its edge is solid): the shadow is drawn as a frame round that hole.
        const float r = std::min(ui.cornerRadius, std::min(half.x, half.y)) + 1.0f;
        // With a corner radius of 12, a 200 by 60 element at the origin gets a hole from (13, 13)
        // to (187, 47).
        const glm::vec2 holeLo = glm::max(ui.min + r, lo), holeHi = glm::min(ui.max - r, hi);
        // A sprite may have clear pixels, and a fill may leave part of the element bare, so either
        // would show the missing shadow.
        const bool hides = !ui.sprite && ui.color.a >= 1.0f && ui.fill == render::FillKind::None &&
                           holeLo.x < holeHi.x && holeLo.y < holeHi.y;
        if (hides) {
            // Each piece keeps the whole shadow's centre and half size, so the shader's distances
            // run on unbroken across the seams. Empty strips are dropped.
            const auto piece = [&](glm::vec2 a, glm::vec2 b) {
                if (a.x < b.x && a.y < b.y) addUiQuad(kAnyTexture, a, b, {0, 0}, {1, 1}, ui.shadowColor, centre + off, half, params);
            };
            // Full-width strips below and above, then the two sides between them. They must not
            // overlap, as the shadow would be blended twice there.
            piece(lo, {hi.x, holeLo.y});
            piece({lo.x, holeHi.y}, hi);
            piece({lo.x, holeLo.y}, {holeLo.x, holeHi.y});
            piece({holeHi.x, holeLo.y}, {hi.x, holeHi.y});
        } else {
            addUiQuad(kAnyTexture, lo, hi, {0, 0}, {1, 1}, ui.shadowColor, centre + off, half, params);
        }
    }
    const float amount = std::clamp(ui.fillAmount, 0.0f, 1.0f);
    glm::vec2 min = ui.min, max = ui.max, uvMin(0.0f), uvMax(1.0f);
    float radial = kNoRadialFill;
    // Straight fills cut the quad and its texture coordinates together, so a picture is uncovered
    // and not squeezed. From 10 to 110, a quarter filled from the end starts at 85 with u at 0.75.
    // Centre and half size stay those of the full element, so the cut edge is straight and only
    // the element's own corners are round.
    switch (ui.fill) {
        case render::FillKind::None: break;
        case render::FillKind::Horizontal:
            if (ui.fillFromEnd) {
                min.x = max.x - (max.x - min.x) * amount;
                uvMin.x = 1.0f - amount;
            } else {
                max.x = min.x + (max.x - min.x) * amount;
                uvMax.x = amount;
            }
            break;
        case render::FillKind::Vertical:
            if (ui.fillFromEnd) {
                min.y = max.y - (max.y - min.y) * amount;
                uvMin.y = 1.0f - amount;
            } else {
                max.y = min.y + (max.y - min.y) * amount;
                uvMax.y = amount;
            }
            break;
        // The quad stays whole here; the fragment shader discards what lies beyond the angle.
        case render::FillKind::Radial360: radial = amount; break;
    }
    if (ui.fill != render::FillKind::None && amount <= 0.0f) return;
    addUiQuad(ui.sprite ? textureFor(ui.sprite) : kAnyTexture, min, max, uvMin, uvMax, ui.color, centre, half,
              glm::vec4(ui.cornerRadius, ui.sprite ? kUiModeImage : kUiModePlain, radial, 0.0f));
}

// Has to run before flushUi, which draws its quads, so the counts it prints do not yet include
// that flush's draw calls.
void GlesRenderer::Impl::addOverlay(glm::ivec2 screen) {
    // Scaled with the screen so it reads the same on a phone-sized window and a tall one.
    const float scale = std::max(0.75f, float(screen.y) / 960.0f);
    const float size = 15.0f * scale, pad = 8.0f * scale;
    char line1[96], line2[96];
    const double fps = smoothedFrameMs > 0.0 ? 1000.0 / smoothedFrameMs : 0.0;
    std::snprintf(line1, sizeof line1, "%.0f fps  %.1f ms", fps, smoothedFrameMs);
    std::snprintf(line2, sizeof line2, "%d draws  %lld tris  cpu %.2f ms", stats.drawCalls,
                  static_cast<long long>(stats.triangles), stats.frameMs);
    const std::string text = std::string(line1) + "\n" + line2;
    const float width = std::max(font.measure(line1, size, true), font.measure(line2, size, true));
    const glm::vec2 max(pad * 2.0f + width + pad * 2.0f, float(screen.y) - pad);
    // The panel hangs from the top left corner, y running upwards, with 2.6 font sizes of height
    // for its two lines.
    const glm::vec2 min(pad, max.y - size * 2.6f - pad);
    render::UiDraw panel;
    panel.min = min;
    panel.max = max;
    panel.color = {0.05f, 0.05f, 0.1f, 0.6f};
    panel.cornerRadius = 6.0f * scale;
    addUiElement(panel);
    render::UiDraw label;
    label.min = min + glm::vec2(pad, 0.0f);
    label.max = max - glm::vec2(pad, 0.0f);
    label.text = text;
    label.fontSize = size;
    label.bold = true;
    label.align = render::TextAlign::Left;
    label.color = {0.75f, 1.0f, 0.6f, 1.0f};
    addUiElement(label);
}

// Groups the quads by run with a counting sort, uploads them once and draws the runs in the order
// they were opened, which keeps overlapping quads layered as they were added.
void GlesRenderer::Impl::flushUi(glm::ivec2 screen) {
    if (uiVertices.empty()) return;
    // The quads laid out run by run, each run's in the order they were added.
    GLsizei first = 0;
    // Counts of 12, 6 and 18 vertices give starts of 0, 12 and 18.
    for (UiBatch& b : uiBatches) {
        b.first = first;
        first += b.count;
    }
    uiSorted.resize(uiVertices.size());
    // The counts start again from zero to serve as write positions, and end at their old values
    // once each quad is copied.
    for (UiBatch& b : uiBatches) b.count = 0;
    for (size_t q = 0; q < uiQuadBatch.size(); ++q) {
        UiBatch& b = uiBatches[uiQuadBatch[q]];
        std::copy_n(uiVertices.begin() + std::ptrdiff_t(q * 6), 6, uiSorted.begin() + std::ptrdiff_t(b.first + b.count));
        b.count += 6;
    }
    upload(uiBuffer, uiCapacity, uiSorted);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    // Only switches blending on; the blend function is the one already set.
    glEnable(GL_BLEND);
    for (const UiProgram& u : uiPrograms) {
        glUseProgram(u.id);
        glUniform2f(u.screen, float(screen.x), float(screen.y));
    }
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    int bound = -1;
    for (const UiBatch& b : uiBatches) {
        const int v = b.textured ? kUiTextured : kUiPlain;
        if (v != bound) {
            glUseProgram(uiPrograms[v].id);
            bound = v;
        }
        if (b.textured) glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        stats.drawCalls += 1;
        stats.triangles += b.count / 3;
    }
    // Depth writes must be back on, because a depth clear obeys this mask too.
    glDepthMask(GL_TRUE);
}

}  // namespace sr::gles
