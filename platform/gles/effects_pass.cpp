// Trails (camera-facing ribbons, all in one draw) and particles (instanced camera-facing quads).

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/gles/renderer_impl.h"

namespace sr::gles {

// Builds two edge vertices per trail point in trailEdges, then expands them into a triangle list
// in trailVertices. Both are members cleared here, so their storage is reused from frame to frame.
void GlesRenderer::Impl::drawTrails(const RenderList& list, const glm::mat4& viewProj) {
    trailVertices.clear();
    trailEdges.clear();
    const glm::vec3 eye = list.camera.position;
    for (const render::TrailDraw& t : list.trails) {
        const size_t n = t.points.size();
        if (n < 2) continue;
        const float halfWidth = 0.5f * t.width;
        glm::vec3 lastSide(1, 0, 0);
        for (size_t i = 0; i < n; ++i) {
            const glm::vec3 p = t.points[i];
            // The direction runs from the previous point to the next, clamped at the ends: with 3
            // points, point 0 uses 1 - 0, point 1 uses 2 - 0 and point 2 uses 2 - 1.
            const glm::vec3 along = t.points[std::min(i + 1, n - 1)] - t.points[i > 0 ? i - 1 : 0];
            glm::vec3 side = glm::cross(along, eye - p);
            const float len = glm::length(side);
            // The cross product vanishes when points coincide or the trail runs straight at the
            // eye; the last good side avoids a division by zero there.
            side = len > 1e-6f ? side / len : lastSide;
            lastSide = side;
            const float k = float(i) / float(n - 1);  // 0 at the oldest point
            const glm::vec4 c = glm::mix(t.endColor, t.startColor, k);
            trailEdges.push_back({p - side * halfWidth, c});
            trailEdges.push_back({p + side * halfWidth, c});
        }
        // Two triangles per segment, written out so all trails share one draw.
        for (size_t i = 0; i + 1 < n; ++i) {
            // This trail's edges are the last 2 * n entries. With n = 3 and 10 entries in all they
            // start at 4, and segment 1 starts at 6: e[0] and e[1] are the two sides of point i,
            // e[2] and e[3] those of point i + 1.
            const TrailVertex* e = &trailEdges[trailEdges.size() - 2 * n + 2 * i];
            trailVertices.insert(trailVertices.end(), {e[0], e[1], e[2], e[1], e[3], e[2]});
        }
    }
    if (trailVertices.empty()) return;
    upload(trailBuffer, trailCapacity, trailVertices);
    glUseProgram(trailProgram);
    glUniformMatrix4fv(trailViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glEnable(GL_DEPTH_TEST);
    // Ribbons are hidden by nearer scene geometry but write no depth, so they do not cut holes in
    // what is blended after them. The mask must be turned on again below, as it also governs later
    // draws and depth clears.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBindVertexArray(trailVao);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(trailVertices.size()));
    stats.drawCalls += 1;
    stats.triangles += int64_t(trailVertices.size() / 3);
    glDepthMask(GL_TRUE);
}

void GlesRenderer::Impl::drawParticles(const RenderList& list, const glm::mat4& viewProj) {
    if (list.particles.empty()) return;
    particles.clear();
    for (const render::ParticleDraw& p : list.particles)
        particles.push_back({glm::vec4(p.position, p.size), p.color});
    upload(particleBuffer, particleCapacity, particles);
    const glm::mat4& v = list.camera.view;
    // The view matrix's first two rows are the camera's right and up in world space; glm indexes
    // by column first, hence v[0][0], v[1][0], v[2][0].
    const glm::vec3 right(v[0][0], v[1][0], v[2][0]), up(v[0][1], v[1][1], v[2][1]);
    glUseProgram(particleProgram);
    glUniformMatrix4fv(particleViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(particleRight, 1, glm::value_ptr(right));
    glUniform3fv(particleUp, 1, glm::value_ptr(up));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBindVertexArray(particleVao);
    // One four-vertex strip per particle, which is why the statistics count two triangles for
    // each.
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(particles.size()));
    stats.drawCalls += 1;
    stats.triangles += 2 * int64_t(particles.size());
    glDepthMask(GL_TRUE);
}

// Development lines, shown with the overlay: one line draw with the trail shader, those without a
// depth test last so they show through the scene.
void GlesRenderer::Impl::drawDebugLines(const RenderList& list, const glm::mat4& viewProj) {
    if (list.lines.empty()) return;
    trailVertices.clear();
    // Pass 0 gathers the depth-tested lines and pass 1 the rest, so a single upload serves both
    // draws as two adjoining ranges.
    for (int pass = 0; pass < 2; ++pass)
        for (const render::LineDraw& l : list.lines)
            if (l.depthTest == (pass == 0)) trailVertices.insert(trailVertices.end(), {{l.from, l.color}, {l.to, l.color}});
    upload(trailBuffer, trailCapacity, trailVertices);
    glUseProgram(trailProgram);
    glUniformMatrix4fv(trailViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glEnable(GL_BLEND);
    glBindVertexArray(trailVao);
    size_t depthTested = 0;
    // Two vertices per line: with 3 tested and 2 untested lines, the first draw covers vertices 0
    // to 5 and the second starts at 6 and takes 4.
    for (const render::LineDraw& l : list.lines) depthTested += l.depthTest ? 2 : 0;
    if (depthTested > 0) {
        glEnable(GL_DEPTH_TEST);
        glDrawArrays(GL_LINES, 0, GLsizei(depthTested));
        stats.drawCalls += 1;
    }
    if (depthTested < trailVertices.size()) {
        glDisable(GL_DEPTH_TEST);
        glDrawArrays(GL_LINES, GLint(depthTested), GLsizei(trailVertices.size() - depthTested));
        stats.drawCalls += 1;
        glEnable(GL_DEPTH_TEST);
    }
}

}  // namespace sr::gles
