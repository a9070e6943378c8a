#include "platform/gles/gles_renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/mesh_data.h"
#include "platform/gles/font_atlas.h"
#include "platform/gles/shaders.h"

namespace sr::gles {

using render::BuiltinMesh;
using render::RenderList;

namespace {

constexpr int kMeshCount = int(std::size(render::kAllBuiltinMeshes));

GLuint compileShader(GLenum type, const char* source, const char* name, std::string& error) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader ") + name + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                " failed to compile: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, name, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, name, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("shader ") + name + " failed to link: " + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

struct GpuMesh {
    GLuint vao = 0, vertices = 0, indices = 0;
    GLsizei indexCount = 0;
};

struct MeshProgram {
    GLuint id = 0;
    GLint viewProj, uvTransform, texture, color, shadeColor, emission, unlit, ambient, dirCount,
        dirDirection, dirColor, pointCount, pointPosRange, pointColor, cameraPos, fogColor, fog;
};

struct CachedTexture {
    std::weak_ptr<const render::Texture> owner;
    uint64_t version = 0;
    bool repeat = true, linear = true;
    GLuint id = 0;
};

struct UiVertex {
    glm::vec2 position;
    glm::vec2 uv;
    glm::vec4 color;
    glm::vec4 rect;    // offset from the element's centre, half size
    glm::vec4 params;  // radius, mode, radial fill, softness
};

struct UiBatch {
    GLuint texture;
    GLsizei first, count;
};

struct TrailVertex {
    glm::vec3 position;
    glm::vec4 color;
};

struct ParticleInstance {
    glm::vec4 positionSize;
    glm::vec4 color;
};

// One instanced draw: a run of instances sharing a mesh and a material.
struct Batch {
    BuiltinMesh mesh;
    const render::MaterialData* material;
    size_t firstInstance, instanceCount;
};

constexpr float kUiModeImage = 0.0f, kUiModeText = 1.0f, kUiModeShadow = 2.0f, kUiModePlain = 3.0f;
// Plain rects and shadows sample nothing, so they join whatever batch is open.
constexpr GLuint kAnyTexture = 0;
constexpr float kNoRadialFill = 2.0f;

}  // namespace

struct GlesRenderer::Impl {
    GpuMesh meshes[kMeshCount];
    int64_t meshTriangles[kMeshCount] = {};
    MeshProgram mesh;
    GLuint skyProgram = 0, trailProgram = 0, particleProgram = 0, uiProgram = 0;
    GLint skyInvViewProj = -1, skyCameraPos = -1, skyTop = -1, skyHorizon = -1, skyBottom = -1,
          skyTextured = -1, skyTexture = -1;
    GLint trailViewProj = -1, particleViewProj = -1, particleRight = -1, particleUp = -1,
          uiScreen = -1, uiTexture = -1;
    GLuint emptyVao = 0;
    GLuint instanceBuffer = 0;
    GLsizeiptr instanceCapacity = 0;
    GLuint trailVao = 0, trailBuffer = 0;
    GLsizeiptr trailCapacity = 0;
    GLuint particleVao = 0, particleCorners = 0, particleBuffer = 0;
    GLsizeiptr particleCapacity = 0;
    GLuint uiVao = 0, uiBuffer = 0;
    GLsizeiptr uiCapacity = 0;
    GLuint whiteTexture = 0, fontTexture = 0;
    FontAtlas font;
    std::unordered_map<const render::Texture*, CachedTexture> textures;
    uint64_t frame = 0;
    glm::ivec2 defaultViewport{1, 1};

    // Reused every frame so steady play allocates nothing here.
    std::vector<glm::mat4> instances;
    std::vector<Batch> batches;
    std::map<std::pair<const render::MaterialData*, int>, std::vector<glm::mat4>> opaqueGroups;
    std::vector<std::pair<float, const render::MeshDraw*>> transparent;
    std::vector<const render::PointLight*> points;
    std::vector<TrailVertex> trailVertices, trailEdges;
    std::vector<ParticleInstance> particles;
    std::vector<UiVertex> uiVertices;
    std::vector<UiBatch> uiBatches;

    render::RenderStats stats;
    // Fences of the frames the driver may still be drawing, oldest first.
    std::deque<GLsync> inFlight;
    int framesInFlight = 2;
    bool overlay = false;
    std::chrono::steady_clock::time_point lastFrameStart{};
    double smoothedFrameMs = 0.0;
    std::vector<std::string> warnings;
    std::unordered_set<std::string> warned;

    bool init(const RendererOptions& options, std::string& error);
    void destroy();
    void warnOnce(const std::string& text);
    GLuint textureFor(const render::TexturePtr& tex);
    void drawMeshes(const RenderList& list, const glm::mat4& viewProj);
    void drawSky(const RenderList& list, const glm::mat4& viewProj);
    void drawTrails(const RenderList& list, const glm::mat4& viewProj);
    void drawParticles(const RenderList& list, const glm::mat4& viewProj);
    void addUiQuad(GLuint texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                   glm::vec4 color, glm::vec2 centre, glm::vec2 halfSize, glm::vec4 params);
    void addUiElement(const render::UiDraw& ui);
    void addOverlay(glm::ivec2 screen);
    void flushUi(glm::ivec2 screen);
    void setMaterial(const render::MaterialData& m);
    void fenceFrame();
    template <class T>
    void upload(GLuint buffer, GLsizeiptr& capacity, const std::vector<T>& data);
};

void GlesRenderer::Impl::warnOnce(const std::string& text) {
    if (!warned.insert(text).second) return;
    warnings.push_back(text);
    Log::warn("renderer: " + text);
}

template <class T>
void GlesRenderer::Impl::upload(GLuint buffer, GLsizeiptr& capacity, const std::vector<T>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto bytes = GLsizeiptr(data.size() * sizeof(T));
    if (bytes > capacity) {
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_DYNAMIC_DRAW);
    } else {
        // Orphan the old storage so the driver need not wait for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
}

bool GlesRenderer::Impl::init(const RendererOptions& options, std::string& error) {
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    defaultViewport = {std::max(1, viewport[2]), std::max(1, viewport[3])};

    mesh.id = linkProgram(shaders::kMeshVertex, shaders::kMeshFragment, "mesh", error);
    skyProgram = linkProgram(shaders::kSkyVertex, shaders::kSkyFragment, "sky", error);
    trailProgram = linkProgram(shaders::kTrailVertex, shaders::kTrailFragment, "trail", error);
    particleProgram = linkProgram(shaders::kParticleVertex, shaders::kParticleFragment, "particle", error);
    uiProgram = linkProgram(shaders::kUiVertex, shaders::kUiFragment, "ui", error);
    if (!mesh.id || !skyProgram || !trailProgram || !particleProgram || !uiProgram) return false;

    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    mesh.viewProj = loc(mesh.id, "u_viewProj");
    mesh.uvTransform = loc(mesh.id, "u_uvTransform");
    mesh.texture = loc(mesh.id, "u_texture");
    mesh.color = loc(mesh.id, "u_color");
    mesh.shadeColor = loc(mesh.id, "u_shadeColor");
    mesh.emission = loc(mesh.id, "u_emission");
    mesh.unlit = loc(mesh.id, "u_unlit");
    mesh.ambient = loc(mesh.id, "u_ambient");
    mesh.dirCount = loc(mesh.id, "u_dirCount");
    mesh.dirDirection = loc(mesh.id, "u_dirDirection");
    mesh.dirColor = loc(mesh.id, "u_dirColor");
    mesh.pointCount = loc(mesh.id, "u_pointCount");
    mesh.pointPosRange = loc(mesh.id, "u_pointPosRange");
    mesh.pointColor = loc(mesh.id, "u_pointColor");
    mesh.cameraPos = loc(mesh.id, "u_cameraPos");
    mesh.fogColor = loc(mesh.id, "u_fogColor");
    mesh.fog = loc(mesh.id, "u_fog");
    skyInvViewProj = loc(skyProgram, "u_inverseViewProj");
    skyCameraPos = loc(skyProgram, "u_cameraPos");
    skyTop = loc(skyProgram, "u_top");
    skyHorizon = loc(skyProgram, "u_horizon");
    skyBottom = loc(skyProgram, "u_bottom");
    skyTextured = loc(skyProgram, "u_textured");
    skyTexture = loc(skyProgram, "u_texture");
    trailViewProj = loc(trailProgram, "u_viewProj");
    particleViewProj = loc(particleProgram, "u_viewProj");
    particleRight = loc(particleProgram, "u_right");
    particleUp = loc(particleProgram, "u_up");
    uiScreen = loc(uiProgram, "u_screen");
    uiTexture = loc(uiProgram, "u_texture");

    glGenBuffers(1, &instanceBuffer);
    // Built-in meshes: interleaved position, normal, uv; the instance matrix comes from
    // instanceBuffer at an offset set per batch.
    for (int i = 0; i < kMeshCount; ++i) {
        const render::MeshData& data = render::builtinMeshData(render::kAllBuiltinMeshes[i]);
        std::vector<float> interleaved;
        interleaved.reserve(data.vertexCount() * 8);
        for (size_t v = 0; v < data.vertexCount(); ++v) {
            const glm::vec3 p = data.positions[v], n = data.normals[v];
            const glm::vec2 t = data.uvs[v];
            interleaved.insert(interleaved.end(), {p.x, p.y, p.z, n.x, n.y, n.z, t.x, t.y});
        }
        GpuMesh& m = meshes[i];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(interleaved.size() * sizeof(float)), interleaved.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLuint(3 + c));
            glVertexAttribDivisor(GLuint(3 + c), 1);
        }
        m.indexCount = GLsizei(data.indices.size());
        meshTriangles[i] = int64_t(data.triangleCount());
    }

    glGenVertexArrays(1, &emptyVao);

    glGenVertexArrays(1, &trailVao);
    glBindVertexArray(trailVao);
    glGenBuffers(1, &trailBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, trailBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(TrailVertex), nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(TrailVertex),
                          reinterpret_cast<void*>(offsetof(TrailVertex, color)));

    glGenVertexArrays(1, &particleVao);
    glBindVertexArray(particleVao);
    glGenBuffers(1, &particleCorners);
    glBindBuffer(GL_ARRAY_BUFFER, particleCorners);
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
    glVertexAttribDivisor(1, 1);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<void*>(offsetof(ParticleInstance, color)));
    glVertexAttribDivisor(2, 1);

    glGenVertexArrays(1, &uiVao);
    glBindVertexArray(uiVao);
    glGenBuffers(1, &uiBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, uiBuffer);
    const GLsizei us = sizeof(UiVertex);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, uv)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, rect)));
    glEnableVertexAttribArray(4);
    glVertexAttribPointer(4, 4, GL_FLOAT, GL_FALSE, us, reinterpret_cast<void*>(offsetof(UiVertex, params)));
    glBindVertexArray(0);

    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    if (!font.load(options.fontPath, options.boldFontPath, error)) return false;
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.coverage().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);

    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "GL error 0x%04x while setting up the renderer", e);
        error = buf;
        return false;
    }
    return true;
}

void GlesRenderer::Impl::destroy() {
    for (GpuMesh& m : meshes) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
    }
    for (auto& [key, t] : textures) glDeleteTextures(1, &t.id);
    const GLuint buffers[] = {instanceBuffer, trailBuffer, particleCorners, particleBuffer, uiBuffer};
    glDeleteBuffers(GLsizei(std::size(buffers)), buffers);
    const GLuint vaos[] = {emptyVao, trailVao, particleVao, uiVao};
    glDeleteVertexArrays(GLsizei(std::size(vaos)), vaos);
    glDeleteTextures(1, &whiteTexture);
    glDeleteTextures(1, &fontTexture);
    for (GLuint p : {mesh.id, skyProgram, trailProgram, particleProgram, uiProgram}) glDeleteProgram(p);
    for (GLsync f : inFlight) glDeleteSync(f);
    inFlight.clear();
}

void GlesRenderer::Impl::fenceFrame() {
    inFlight.push_back(glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0));
    while (int(inFlight.size()) > framesInFlight) {
        GLsync oldest = inFlight.front();
        inFlight.pop_front();
        // The flush bit makes sure the fence is submitted; a second bound keeps a lost context
        // from hanging the program.
        glClientWaitSync(oldest, GL_SYNC_FLUSH_COMMANDS_BIT, GLuint64(10) * 1000 * 1000 * 1000);
        glDeleteSync(oldest);
    }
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
    if (t.linear) glGenerateMipmap(GL_TEXTURE_2D);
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

void GlesRenderer::Impl::drawSky(const RenderList& list, const glm::mat4& viewProj) {
    glDisable(GL_DEPTH_TEST);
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
}

void GlesRenderer::Impl::setMaterial(const render::MaterialData& m) {
    glUniform4fv(mesh.color, 1, glm::value_ptr(m.color));
    glUniform4fv(mesh.shadeColor, 1, glm::value_ptr(m.shadeColor));
    glUniform3fv(mesh.emission, 1, glm::value_ptr(m.emission));
    glUniform1i(mesh.unlit, m.unlit ? 1 : 0);
    const glm::vec4 uv(m.tiling, m.offset);
    glUniform4fv(mesh.uvTransform, 1, glm::value_ptr(uv));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureFor(m.mainTex));
}

void GlesRenderer::Impl::drawMeshes(const RenderList& list, const glm::mat4& viewProj) {
    static const render::MaterialData kDefaultMaterial{};
    instances.clear();
    batches.clear();
    for (auto& [key, mats] : opaqueGroups) mats.clear();
    transparent.clear();

    // Opaque draws grouped by material and mesh: one instanced call per group.
    for (size_t i = 0; i < list.meshes.size(); ++i) {
        const render::MeshDraw& d = list.meshes[i];
        if (size_t(d.mesh) >= size_t(kMeshCount)) {
            warnOnce("mesh draw " + std::to_string(i) + " names unknown built-in mesh " +
                     std::to_string(int(d.mesh)) + "; skipped");
            continue;
        }
        const render::MaterialData* m = d.material ? d.material : &kDefaultMaterial;
        if (m->transparent) {
            const glm::vec4 viewPos = list.camera.view * d.model[3];
            transparent.emplace_back(viewPos.z, &d);  // more negative is further away
        } else {
            opaqueGroups[{m, int(d.mesh)}].push_back(d.model);
        }
    }
    for (auto it = opaqueGroups.begin(); it != opaqueGroups.end();) {
        if (it->second.empty()) {
            // A material that was not drawn this frame may be gone next frame.
            it = opaqueGroups.erase(it);
            continue;
        }
        // Near to far inside the batch, so depth testing rejects hidden cubes before shading.
        std::vector<glm::mat4>& mats = it->second;
        const glm::mat4& view = list.camera.view;
        auto depth = [&](const glm::mat4& m) { return -(view * m[3]).z; };
        std::sort(mats.begin(), mats.end(), [&](const glm::mat4& a, const glm::mat4& b) { return depth(a) < depth(b); });
        batches.push_back({BuiltinMesh(it->first.second), it->first.first, instances.size(), mats.size()});
        instances.insert(instances.end(), mats.begin(), mats.end());
        ++it;
    }
    const size_t opaqueBatches = batches.size();
    // Transparent draws back to front; neighbours that share mesh and material still batch.
    std::stable_sort(transparent.begin(), transparent.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [depth, d] : transparent) {
        const render::MaterialData* m = d->material ? d->material : &kDefaultMaterial;
        if (batches.size() > opaqueBatches && batches.back().mesh == d->mesh && batches.back().material == m) {
            batches.back().instanceCount += 1;
        } else {
            batches.push_back({d->mesh, m, instances.size(), 1});
        }
        instances.push_back(d->model);
    }
    if (batches.empty()) return;
    upload(instanceBuffer, instanceCapacity, instances);

    glUseProgram(mesh.id);
    glUniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(mesh.texture, 0);
    glUniform3fv(mesh.ambient, 1, glm::value_ptr(list.ambient));
    glUniform3fv(mesh.cameraPos, 1, glm::value_ptr(list.camera.position));
    glm::vec3 dirDir[2]{}, dirColor[2]{};
    const int dirCount = std::min<int>(2, int(list.directionalLights.size()));
    for (int i = 0; i < dirCount; ++i) {
        const auto& l = list.directionalLights[size_t(i)];
        const float len = glm::length(l.direction);
        dirDir[i] = len > 0.0f ? l.direction / len : glm::vec3(0, -1, 0);
        dirColor[i] = l.color * l.intensity;
    }
    glUniform1i(mesh.dirCount, dirCount);
    glUniform3fv(mesh.dirDirection, 2, glm::value_ptr(dirDir[0]));
    glUniform3fv(mesh.dirColor, 2, glm::value_ptr(dirColor[0]));
    // The nearest point lights to the camera matter most on a phone-sized view.
    glm::vec4 pointPos[4]{};
    glm::vec3 pointColor[4]{};
    points.clear();
    for (const auto& p : list.pointLights) points.push_back(&p);
    const glm::vec3 eye = list.camera.position;
    std::sort(points.begin(), points.end(), [&](const auto* a, const auto* b) {
        return glm::length(a->position - eye) < glm::length(b->position - eye);
    });
    const int pointCount = std::min<int>(4, int(points.size()));
    for (int i = 0; i < pointCount; ++i) {
        pointPos[i] = glm::vec4(points[size_t(i)]->position, points[size_t(i)]->range);
        pointColor[i] = points[size_t(i)]->color * points[size_t(i)]->intensity;
    }
    glUniform1i(mesh.pointCount, pointCount);
    glUniform4fv(mesh.pointPosRange, 4, glm::value_ptr(pointPos[0]));
    glUniform3fv(mesh.pointColor, 4, glm::value_ptr(pointColor[0]));
    glUniform4fv(mesh.fogColor, 1, glm::value_ptr(list.fog.color));
    const glm::vec3 fog(list.fog.start, list.fog.end, list.fog.enabled ? 1.0f : 0.0f);
    glUniform3fv(mesh.fog, 1, glm::value_ptr(fog));

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind counter-clockwise for a right-handed view. A world with z forward reaches GL
    // through a mirrored view matrix, which turns the winding round on screen; follow it.
    glFrontFace(glm::determinant(viewProj) < 0.0f ? GL_CCW : GL_CW);
    const render::MaterialData* bound = nullptr;
    for (size_t b = 0; b < batches.size(); ++b) {
        const Batch& batch = batches[b];
        const bool isTransparent = b >= opaqueBatches;
        if (isTransparent && b == opaqueBatches) {
            glEnable(GL_BLEND);
            glDepthMask(GL_FALSE);
        } else if (!isTransparent && b == 0) {
            glDisable(GL_BLEND);
            glDepthMask(GL_TRUE);
        }
        if (batch.material != bound) {
            setMaterial(*batch.material);
            bound = batch.material;
        }
        const int mi = int(batch.mesh);
        const GpuMesh& m = meshes[mi];
        glBindVertexArray(m.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const size_t base = batch.firstInstance * sizeof(glm::mat4);
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(base + size_t(c) * sizeof(glm::vec4)));
        glDrawElementsInstanced(GL_TRIANGLES, m.indexCount, GL_UNSIGNED_INT, nullptr,
                                GLsizei(batch.instanceCount));
        stats.drawCalls += 1;
        stats.triangles += meshTriangles[mi] * int64_t(batch.instanceCount);
    }
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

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
            const glm::vec3 along = t.points[std::min(i + 1, n - 1)] - t.points[i > 0 ? i - 1 : 0];
            glm::vec3 side = glm::cross(along, eye - p);
            const float len = glm::length(side);
            side = len > 1e-6f ? side / len : lastSide;
            lastSide = side;
            const float k = float(i) / float(n - 1);  // 0 at the oldest point
            const glm::vec4 c = glm::mix(t.endColor, t.startColor, k);
            trailEdges.push_back({p - side * halfWidth, c});
            trailEdges.push_back({p + side * halfWidth, c});
        }
        // Two triangles per segment, written out so all trails share one draw.
        for (size_t i = 0; i + 1 < n; ++i) {
            const TrailVertex* e = &trailEdges[trailEdges.size() - 2 * n + 2 * i];
            trailVertices.insert(trailVertices.end(), {e[0], e[1], e[2], e[1], e[3], e[2]});
        }
    }
    if (trailVertices.empty()) return;
    upload(trailBuffer, trailCapacity, trailVertices);
    glUseProgram(trailProgram);
    glUniformMatrix4fv(trailViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glEnable(GL_DEPTH_TEST);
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
    const glm::vec3 right(v[0][0], v[1][0], v[2][0]), up(v[0][1], v[1][1], v[2][1]);
    glUseProgram(particleProgram);
    glUniformMatrix4fv(particleViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3fv(particleRight, 1, glm::value_ptr(right));
    glUniform3fv(particleUp, 1, glm::value_ptr(up));
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBindVertexArray(particleVao);
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, GLsizei(particles.size()));
    stats.drawCalls += 1;
    stats.triangles += 2 * int64_t(particles.size());
    glDepthMask(GL_TRUE);
}

void GlesRenderer::Impl::addUiQuad(GLuint texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin,
                                   glm::vec2 uvMax, glm::vec4 color, glm::vec2 centre,
                                   glm::vec2 halfSize, glm::vec4 params) {
    if (texture == kAnyTexture) {
        if (uiBatches.empty()) uiBatches.push_back({fontTexture, GLsizei(uiVertices.size()), 0});
    } else if (uiBatches.empty() || uiBatches.back().texture != texture) {
        uiBatches.push_back({texture, GLsizei(uiVertices.size()), 0});
    }
    const glm::vec2 corners[4] = {min, {max.x, min.y}, max, {min.x, max.y}};
    const glm::vec2 uvs[4] = {uvMin, {uvMax.x, uvMin.y}, uvMax, {uvMin.x, uvMax.y}};
    for (int i : {0, 1, 2, 0, 2, 3})
        uiVertices.push_back({corners[i], uvs[i], color, glm::vec4(corners[i] - centre, halfSize), params});
    uiBatches.back().count += 6;
}

void GlesRenderer::Impl::addUiElement(const render::UiDraw& ui) {
    if (ui.max.x <= ui.min.x || ui.max.y <= ui.min.y) return;
    if (!ui.text.empty()) {
        const TextLayout layout = font.layout(ui.text, ui.fontSize, ui.bold, ui.min, ui.max, ui.align);
        const glm::vec4 params(0.0f, kUiModeText, kNoRadialFill, 0.0f);
        if (ui.shadowColor.a > 0.0f) {
            const glm::vec2 off = glm::vec2(0.04f, -0.07f) * ui.fontSize;
            for (const GlyphQuad& g : layout.quads)
                addUiQuad(fontTexture, g.min + off, g.max + off, g.uvMin, g.uvMax, ui.shadowColor, {}, {}, params);
        }
        for (const GlyphQuad& g : layout.quads)
            addUiQuad(fontTexture, g.min, g.max, g.uvMin, g.uvMax, ui.color, {}, {}, params);
        return;
    }
    const glm::vec2 centre = 0.5f * (ui.min + ui.max), half = 0.5f * (ui.max - ui.min);
    if (ui.shadowColor.a > 0.0f) {
        const float soft = std::clamp(0.15f * std::min(half.x, half.y), 3.0f, 14.0f);
        const glm::vec2 off(0.0f, -0.6f * soft);
        const glm::vec2 grow(2.0f * soft);
        addUiQuad(kAnyTexture, ui.min + off - grow, ui.max + off + grow, {0, 0}, {1, 1}, ui.shadowColor,
                  centre + off, half, glm::vec4(ui.cornerRadius, kUiModeShadow, kNoRadialFill, soft));
    }
    const float amount = std::clamp(ui.fillAmount, 0.0f, 1.0f);
    glm::vec2 min = ui.min, max = ui.max, uvMin(0.0f), uvMax(1.0f);
    float radial = kNoRadialFill;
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
        case render::FillKind::Radial360: radial = amount; break;
    }
    if (ui.fill != render::FillKind::None && amount <= 0.0f) return;
    addUiQuad(ui.sprite ? textureFor(ui.sprite) : kAnyTexture, min, max, uvMin, uvMax, ui.color, centre, half,
              glm::vec4(ui.cornerRadius, ui.sprite ? kUiModeImage : kUiModePlain, radial, 0.0f));
}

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

void GlesRenderer::Impl::flushUi(glm::ivec2 screen) {
    if (uiVertices.empty()) return;
    upload(uiBuffer, uiCapacity, uiVertices);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glUseProgram(uiProgram);
    glUniform2f(uiScreen, float(screen.x), float(screen.y));
    glUniform1i(uiTexture, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(uiVao);
    for (const UiBatch& b : uiBatches) {
        glBindTexture(GL_TEXTURE_2D, b.texture);
        glDrawArrays(GL_TRIANGLES, b.first, b.count);
        stats.drawCalls += 1;
        stats.triangles += b.count / 3;
    }
    glDepthMask(GL_TRUE);
}

GlesRenderer::GlesRenderer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

GlesRenderer::~GlesRenderer() {
    if (impl_) impl_->destroy();
}

std::unique_ptr<GlesRenderer> GlesRenderer::create(std::string& error, const RendererOptions& options) {
    auto impl = std::make_unique<Impl>();
    if (!impl->init(options, error)) {
        impl->destroy();
        return nullptr;
    }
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
    if (list.camera.drawSky) r.drawSky(list, viewProj);
    r.drawMeshes(list, viewProj);
    r.drawTrails(list, viewProj);
    r.drawParticles(list, viewProj);

    r.uiVertices.clear();
    r.uiBatches.clear();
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

void GlesRenderer::setFramesInFlight(int frames) { impl_->framesInFlight = std::max(0, frames); }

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
