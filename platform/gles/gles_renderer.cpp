#include "platform/gles/gles_renderer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "engine/core/log.h"
#include "platform/gles/renderer_impl.h"

namespace sr::gles {

void GlesRenderer::Impl::warnOnce(const std::string& text) {
    if (!warned.insert(text).second) return;
    warnings.push_back(text);
    Log::warn("renderer: " + text);
}

GLuint GlesRenderer::Impl::textureFor(const render::TexturePtr& tex) {
    if (!tex) return whiteTexture;
    const render::Texture& t = *tex;
    if (t.width <= 0 || t.height <= 0 || t.rgba.size() != size_t(t.width) * size_t(t.height) * 4) {
        warnOnce("texture " + std::to_string(t.width) + "x" + std::to_string(t.height) + " has " +
                 std::to_string(t.rgba.size()) + " bytes, expected width*height*4; drawn white");
        return whiteTexture;
    }
    CachedTexture& c = textures[tex.get()];
    // The weak pointer tells a live texture from a new one that reuses a freed address.
    const bool same = c.id && c.owner.lock() == tex;
    if (same && c.version == t.version && c.repeat == t.repeat && c.linear == t.linear) return c.id;
    if (!c.id) glGenTextures(1, &c.id);
    glBindTexture(GL_TEXTURE_2D, c.id);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width, t.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, t.rgba.data());
    if (t.linear) {
        // The levels down to 1x1, made on the CPU (see halveRgba).
        const uint8_t* level = t.rgba.data();
        int w = t.width, h = t.height;
        for (int l = 1; w > 1 || h > 1; ++l) {
            std::vector<uint8_t>& next = mipScratch[l % 2];
            halveRgba(level, w, h, next);
            w = std::max(1, w / 2), h = std::max(1, h / 2);
            glTexImage2D(GL_TEXTURE_2D, l, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, next.data());
            level = next.data();
        }
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, t.linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.linear ? GL_LINEAR : GL_NEAREST);
    const GLint wrap = t.repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
    c.owner = tex;
    c.version = t.version;
    c.repeat = t.repeat;
    c.linear = t.linear;
    return c.id;
}

void GlesRenderer::Impl::fenceFrame() {
#ifdef __EMSCRIPTEN__
    // WebGL cannot block on a fence (its longest wait is 0); the browser paces the frames.
    return;
#endif
    if (inFlightCount == kMaxFramesInFlight) {
        glDeleteSync(inFlight[inFlightHead]);  // cannot happen while framesInFlight < the ring
        inFlightHead = (inFlightHead + 1) % kMaxFramesInFlight;
        --inFlightCount;
    }
    inFlight[(inFlightHead + inFlightCount) % kMaxFramesInFlight] = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    ++inFlightCount;
    while (inFlightCount > framesInFlight) {
        GLsync oldest = inFlight[inFlightHead];
        inFlightHead = (inFlightHead + 1) % kMaxFramesInFlight;
        --inFlightCount;
        // The flush bit makes sure the fence is submitted; a second bound keeps a lost context
        // from hanging the program.
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(10) * 1000 * 1000 * 1000);
        glDeleteSync(oldest);
    }
}

bool GlesRenderer::Impl::bindSceneTarget(glm::ivec2 size) {
    if (msaaSamples <= 0) return false;
    if (sceneFbo && sceneSize == size) {
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        return true;
    }
    GLint maxSamples = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    const GLsizei samples = std::min<GLsizei>(msaaSamples, maxSamples);
    if (samples <= 0) {  // a driver without multisampling: drawn without, as a window would be
        msaaSamples = 0;
        return false;
    }
    // The colour as the target stores it: a resolve cannot convert formats.
    GLint alphaBits = 8;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, targetFbo ? GL_COLOR_ATTACHMENT0 : GL_BACK,
                                          GL_FRAMEBUFFER_ATTACHMENT_ALPHA_SIZE, &alphaBits);
    if (!sceneFbo) {
        glGenFramebuffers(1, &sceneFbo);
        glGenRenderbuffers(1, &sceneColor);
        glGenRenderbuffers(1, &sceneDepth);
    }
    glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, alphaBits > 0 ? GL_RGBA8 : GL_RGB8, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, size.x, size.y);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
    if (const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER); status != GL_FRAMEBUFFER_COMPLETE) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "the %dx multisampled buffer is incomplete (0x%04x); drawn without multisampling",
                      int(samples), status);
        warnOnce(buf);
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
        releaseSceneTarget();
        msaaSamples = 0;
        return false;
    }
    sceneSize = size;
    sceneChecked = false;
    return true;
}

void GlesRenderer::Impl::resolveSceneTarget(glm::ivec2 size) {
    // The first resolve into a target is checked: one the driver refuses (formats that differ)
    // would leave every frame black.
    if (!sceneChecked)
        while (glGetError() != GL_NO_ERROR) {
        }
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, sceneFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(targetFbo));
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Nothing of it is needed after: a tiled GPU need not write it back to memory.
    const GLenum discard[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
    glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, discard);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(targetFbo));
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    if (sceneChecked) return;
    sceneChecked = true;
    if (const GLenum e = glGetError(); e != GL_NO_ERROR) {
        char buf[128];
        std::snprintf(buf, sizeof buf, "resolving the multisampled buffer failed (GL error 0x%04x); drawn without multisampling", e);
        warnOnce(buf);
        releaseSceneTarget();
        msaaSamples = 0;
    }
}

void GlesRenderer::Impl::releaseSceneTarget() {
    if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
    if (sceneColor) glDeleteRenderbuffers(1, &sceneColor);
    if (sceneDepth) glDeleteRenderbuffers(1, &sceneDepth);
    sceneFbo = sceneColor = sceneDepth = 0;
    sceneSize = glm::ivec2(0);
}

GlesRenderer::GlesRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlesRenderer::~GlesRenderer() {
    if (!impl_) return;
    impl_->releaseSceneTarget();
    impl_->destroy();
}

std::unique_ptr<GlesRenderer> GlesRenderer::create(std::string& error, const RendererOptions& options) {
    auto impl = std::make_unique<Impl>();
    if (!impl->init(options, error)) {
        impl->destroy();
        return nullptr;
    }
    impl->msaaSamples = std::max(0, options.msaaSamples);
    // The multisampled buffer is made now, at the size the context starts with: the driver
    // clears its memory as it makes it (tens of milliseconds at a phone's size), which a start
    // spends while the game's content is still loading rather than in the first frame. The
    // window's framebuffer stays bound, as the first frame expects to find it.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &impl->targetFbo);
    if (impl->bindSceneTarget(impl->defaultViewport)) glBindFramebuffer(GL_FRAMEBUFFER, GLuint(impl->targetFbo));
    return std::unique_ptr<GlesRenderer>(new GlesRenderer(std::move(impl)));
}

void GlesRenderer::draw(const RenderList& list) {
    Impl& r = *impl_;
    const auto start = std::chrono::steady_clock::now();
    if (r.frame > 0) {
        const double interval = std::chrono::duration<double, std::milli>(start - r.lastFrameStart).count();
        r.smoothedFrameMs = r.smoothedFrameMs > 0.0 ? r.smoothedFrameMs * 0.9 + interval * 0.1 : interval;
    }
    r.lastFrameStart = start;
    const render::RenderStats previous = r.stats;
    r.stats = {};
    ++r.frame;

    const glm::ivec2 screen = list.screenWidth > 0 && list.screenHeight > 0
                                  ? glm::ivec2(list.screenWidth, list.screenHeight)
                                  : r.defaultViewport;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &r.targetFbo);
    const bool multisampled = r.bindSceneTarget(screen);
    glViewport(0, 0, screen.x, screen.y);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    const glm::vec4 clear = list.camera.clearColor;
    glClearColor(clear.r, clear.g, clear.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Alpha stays 1 so screenshots and compositors see an opaque picture.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    const glm::mat4 viewProj = list.camera.projection * list.camera.view;
    // The sky after the opaque meshes: the depth test leaves it only the pixels they did not cover.
    r.drawMeshes(list, viewProj);
    // The first frame is where a software driver builds its code for each pass as it is drawn:
    // handing it the meshes now lets it draw them while it builds the rest.
    if (r.frame == 1) glFlush();
    if (list.camera.drawSky) r.drawSky(list, viewProj);
    r.drawTransparentMeshes();
    r.drawTrails(list, viewProj);
    r.drawParticles(list, viewProj);
    if (r.overlay) r.drawDebugLines(list, viewProj);
    if (multisampled) r.resolveSceneTarget(screen);

    r.uiVertices.clear();
    r.uiBatches.clear();
    r.uiQuadBatch.clear();
    for (const render::UiDraw& ui : list.ui) r.addUiElement(ui);
    if (r.overlay) {
        // The overlay shows the previous frame's counts: this frame's are not known until drawn.
        const render::RenderStats current = r.stats;
        r.stats = previous;
        r.addOverlay(screen);
        r.stats = current;
    }
    r.flushUi(screen);

    glBindVertexArray(0);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    if (r.frame % 120 == 0) {
        // Let go of textures whose owners are gone.
        for (auto it = r.textures.begin(); it != r.textures.end();) {
            if (it->second.owner.expired()) {
                glDeleteTextures(1, &it->second.id);
                it = r.textures.erase(it);
            } else {
                ++it;
            }
        }
    }
    r.stats.frameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    r.fenceFrame();
}

render::RenderStats GlesRenderer::lastStats() const { return impl_->stats; }

void GlesRenderer::setFramesInFlight(int frames) {
    impl_->framesInFlight = std::clamp(frames, 0, Impl::kMaxFramesInFlight - 1);
}

void GlesRenderer::finish() { glFinish(); }

ProgramCacheStats GlesRenderer::programCacheStats() const {
    return impl_->programCache ? impl_->programCache->stats() : ProgramCacheStats{};
}

void GlesRenderer::setOverlayVisible(bool visible) { impl_->overlay = visible; }
bool GlesRenderer::overlayVisible() const { return impl_->overlay; }
const std::vector<std::string>& GlesRenderer::warnings() const { return impl_->warnings; }

Image GlesRenderer::readPixels() const {
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    Image img;
    img.width = viewport[2];
    img.height = viewport[3];
    img.rgba.resize(size_t(img.width) * size_t(img.height) * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, img.width, img.height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    return img;
}

bool GlesRenderer::screenshot(const std::string& path, std::string& error) const {
    return writePng(path, readPixels(), error);
}

}  // namespace sr::gles

