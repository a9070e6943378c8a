// The sky: one screen-covering triangle at the far plane, drawn after the opaque meshes with the
// depth test, so it shades only the pixels no mesh covered.

#include <glm/gtc/type_ptr.hpp>

#include "platform/gles/renderer_impl.h"

namespace sr::gles {

void GlesRenderer::Impl::drawSky(const RenderList& list, const glm::mat4& viewProj) {
    // At the far plane: passes only where the depth is still the cleared 1.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_BLEND);
    glUseProgram(skyProgram);
    const glm::mat4 inv = glm::inverse(viewProj);
    glUniformMatrix4fv(skyInvViewProj, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(skyCameraPos, 1, glm::value_ptr(list.camera.position));
    glUniform4fv(skyTop, 1, glm::value_ptr(list.sky.top));
    glUniform4fv(skyHorizon, 1, glm::value_ptr(list.sky.horizon));
    glUniform4fv(skyBottom, 1, glm::value_ptr(list.sky.bottom));
    glUniform1i(skyTextured, list.sky.texture ? 1 : 0);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureFor(list.sky.texture));
    glUniform1i(skyTexture, 0);
    glBindVertexArray(emptyVao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats.drawCalls += 1;
    stats.triangles += 1;
    glDepthMask(GL_TRUE);
}

}  // namespace sr::gles
