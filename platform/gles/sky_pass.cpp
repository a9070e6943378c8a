// The sky: a screen-covering grid at the far plane, drawn after the opaque meshes with the depth
// test, so it colours only the pixels no mesh covered.

#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "platform/gles/renderer_impl.h"
#include "platform/gles/shaders.h"

namespace sr::gles {

namespace {

// The gradient's grid (see the sky shader): the gradient runs mostly down the screen and changes
// little across it, so rows matter most. 32 rows and 4 columns on a portrait screen stay within
// one step of 8-bit colour of the per-pixel gradient; a wide one takes up to 8 columns. Every
// cell's edges cost the rasteriser, so no more than that.
glm::ivec2 skyGrid(glm::ivec2 screen) {
    const float aspect = float(screen.x) / float(std::max(1, screen.y));
    return {std::clamp(int(std::ceil(4.0f * aspect * 16.0f / 9.0f)), 4, 8), 32};
}

}  // namespace

bool GlesRenderer::Impl::linkSkyProgram(int v, std::string& error) {
    SkyProgram& p = skyPrograms[v];
    p.id = v == kSkyPicture
               ? linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky (picture)", error, "#define SKY_TEXTURE 1\n")
               : linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky", error);
    if (!p.id) return false;
    auto loc = [&p](const char* n) { return glGetUniformLocation(p.id, n); };
    p.invViewProj = loc("u_inverseViewProj");
    p.cameraPos = loc("u_cameraPos");
    p.top = loc("u_top");
    p.horizon = loc("u_horizon");
    p.bottom = loc("u_bottom");
    p.texture = loc("u_texture");
    p.grid = loc("u_grid");
    return true;
}

void GlesRenderer::Impl::drawSky(const RenderList& list, const glm::mat4& viewProj) {
    int variant = list.sky.texture ? kSkyPicture : kSkyGradient;
    if (variant == kSkyPicture && !skyPrograms[kSkyPicture].id && !skyPictureFailed) {
        std::string error;
        if (!linkSkyProgram(kSkyPicture, error)) {
            skyPictureFailed = true;
            warnOnce("the sky picture program failed (" + error + "); the sky is drawn as its gradient");
        }
    }
    if (!skyPrograms[variant].id) variant = kSkyGradient;
    const SkyProgram& p = skyPrograms[variant];
    // At the far plane: passes only where the depth is still the cleared 1.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(p.id);
    const glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(p.invViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(p.cameraPos, 1, glm::value_ptr(list.camera.position));
    if (variant == kSkyPicture) {
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, textureFor(list.sky.texture));
        glUniform1i(p.texture, 0);
    } else {
        glUniform4fv(p.top, 1, glm::value_ptr(list.sky.top));
        glUniform4fv(p.horizon, 1, glm::value_ptr(list.sky.horizon));
        glUniform4fv(p.bottom, 1, glm::value_ptr(list.sky.bottom));
    }
    const glm::ivec2 grid = skyGrid(list.screenWidth > 0 && list.screenHeight > 0
                                        ? glm::ivec2(list.screenWidth, list.screenHeight)
                                        : defaultViewport);
    if (variant == kSkyGradient) glUniform2i(p.grid, grid.x, grid.y);
    glBindVertexArray(emptyVao);
    const int triangles = variant == kSkyPicture ? 1 : 2 * grid.x * grid.y;
    glDrawArrays(GL_TRIANGLES, 0, variant == kSkyPicture ? 3 : 3 * triangles);
    stats.drawCalls += 1;
    stats.triangles += triangles;
    glDepthMask(GL_TRUE);
}

}  // namespace sr::gles
