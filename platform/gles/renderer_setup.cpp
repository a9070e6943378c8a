// The renderer's setup and teardown: programs, the built-in meshes, the dynamic buffers and the
// textures it always has (white, the font atlas).

#include <cstdio>
#include <string_view>

#include "platform/gles/renderer_impl.h"
#include "platform/gles/shaders.h"

namespace sr::gles {

namespace {

// Returns 0 with the driver's log in `error` on failure, having deleted the shader; on success the
// caller owns it. `defines` may be empty but not null, and each define needs its own newline,
// since the source follows directly.
GLuint compileShader(GLenum type, const char* source, const char* defines, const char* name, std::string& error) {
    GLuint shader = glCreateShader(type);
    // Sources without their own #version get it here, with the build's defines after it.
    const bool versioned = std::string_view(source).rfind("#version", 0) == 0;
    // GLSL wants #version ahead of everything else, so nothing can be put before a source that has
    // its own: that one is compiled alone and `defines` has no effect on it.
    const char* parts[3] = {"#version 300 es\n", defines, source};
    if (versioned) glShaderSource(shader, 1, &source, nullptr);
    else glShaderSource(shader, 3, parts, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // A log longer than 2047 characters is cut to fit, and GL ends it with a zero.
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        error = std::string("shader ") + name + (type == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                " failed to compile: " + log;
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

}  // namespace

// Always compiles from source. Inside Impl the unqualified name finds the member of the same name
// instead, which goes through the cache; the cache calls this one when it has no usable binary.
GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error, const char* defines) {
    GLuint v = compileShader(GL_VERTEX_SHADER, vs, defines, name, error);
    if (!v) return 0;
    GLuint f = compileShader(GL_FRAGMENT_SHADER, fs, defines, name, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here. GL frees them when the program goes, so
    // the caller has just the program to delete.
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

bool GlesRenderer::Impl::init(const RendererOptions& options, std::string& error) {
    GLint viewport[4] = {0, 0, 1, 1};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // Kept at least 1 by 1, so a viewport of 0 by 0 becomes 1 by 1 and a division by its height
    // stays defined.
    defaultViewport = {std::max(1, viewport[2]), std::max(1, viewport[3])};

    // Must come before initPrograms(): Impl::linkProgram looks at this pointer on each call and
    // compiles directly while it is null.
    if (!options.programCacheDir.empty()) programCache = std::make_unique<ProgramCache>(options.programCacheDir);
    if (!initPrograms(error)) return false;
    initMeshes();
    initDynamicBuffers();
    if (!initTextures(options, error)) return false;

    // GL keeps an error until it is asked for, so this one check covers the setup calls above,
    // which are not checked singly. A cached binary the driver refused does not fail it, because
    // the cache empties the error queue after a refusal.
    if (GLenum e = glGetError(); e != GL_NO_ERROR) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "GL error 0x%04x while setting up the renderer", e);
        error = buf;
        return false;
    }
    return true;
}

// `v` is the lighting choice plus kUntextured: vertex lit without texture is 1 + 2 = 3, the last
// entry of both tables. Their order must therefore follow the constants. On failure the variant's
// id is 0 and its uniform locations are not set.
bool GlesRenderer::Impl::linkMeshVariant(int v, std::string& error) {
    MeshProgram& m = meshVariants[v];
    static const char* const kNames[kMeshVariantCount] = {"mesh", "mesh (vertex lit)", "mesh (untextured)",
                                                          "mesh (vertex lit, untextured)"};
    static const char* const kDefines[kMeshVariantCount] = {"", "#define VERTEX_LIGHT 1\n", "#define NO_TEXTURE 1\n",
                                                            "#define VERTEX_LIGHT 1\n#define NO_TEXTURE 1\n"};
    // All variants share the same two sources and differ only in their defines, which the cache
    // hashes too, so each gets a file of its own.
    m.id = linkProgram(shaders::kMeshVertex, shaders::kMeshFragment, kNames[v], error, kDefines[v]);
    if (!m.id) return false;
    // A uniform that a variant's defines compile out gives -1, and glUniform calls ignore that
    // location, so drawing code can set the same uniforms for every variant.
    auto loc = [&m](const char* n) { return glGetUniformLocation(m.id, n); };
    m.viewProj = loc("u_viewProj");
    m.uvTransform = loc("u_uvTransform");
    m.texture = loc("u_texture");
    m.color = loc("u_color");
    m.shadeColor = loc("u_shadeColor");
    m.emission = loc("u_emission");
    m.unlit = loc("u_unlit");
    m.ambient = loc("u_ambient");
    m.dirCount = loc("u_dirCount");
    m.dirDirection = loc("u_dirDirection");
    m.dirColor = loc("u_dirColor");
    m.pointCount = loc("u_pointCount");
    m.pointPosRange = loc("u_pointPosRange");
    m.pointColor = loc("u_pointColor");
    m.cameraPos = loc("u_cameraPos");
    m.fogColor = loc("u_fogColor");
    m.fog = loc("u_fog");
    return true;
}

bool GlesRenderer::Impl::initPrograms(std::string& error) {
    // The vertex-lit mesh program serves every scene without point lights (all of the game's);
    // the per-pixel one is linked the first time a scene has one, which spares the start its
    // compile.
    if (!linkMeshVariant(kVertexLit, error)) return false;
    trailProgram = linkProgram(shaders::kTrailVertex, shaders::kTrailFragment, "trail", error);
    particleProgram = linkProgram(shaders::kParticleVertex, shaders::kParticleFragment, "particle", error);
    // The sky and UI programs are tried only once the trail and particle programs both exist, so a
    // later link cannot overwrite their message in `error`.
    if (!trailProgram || !particleProgram || !linkSkyProgram(kSkyGradient, error) || !linkUiPrograms(error))
        return false;


    auto loc = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
    // A copy, not a reference: it has to be taken after the variant is linked, and it shares the
    // variant's program id without owning it.
    mesh = meshVariants[kVertexLit];
    trailViewProj = loc(trailProgram, "u_viewProj");
    particleViewProj = loc(particleProgram, "u_viewProj");
    particleRight = loc(particleProgram, "u_right");
    particleUp = loc(particleProgram, "u_up");

    return true;
}

void GlesRenderer::Impl::initMeshes() {
    glGenBuffers(1, &instanceBuffer);
    // Built-in meshes: interleaved position, normal, uv; the instance matrix comes from
    // instanceBuffer at an offset set per batch.
    for (int i = 0; i < kMeshCount; ++i) {
        const render::MeshData& data = render::builtinMeshData(render::kAllBuiltinMeshes[i]);
        // Eight floats a vertex: with 4-byte floats the stride is 32 bytes, the normal starts at
        // byte 12 and the uv at byte 24. The pointers below must change along with this layout.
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
        // The index buffer binding is part of the vertex array's state, so this has to happen
        // while m.vao is bound; drawing then needs only the vertex array.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(uint32_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // A matrix attribute takes one location per column, here 3 to 6. Divisor 1 moves them on
        // once per instance instead of once per vertex.
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLuint(3 + c));
            glVertexAttribDivisor(GLuint(3 + c), 1);
        }
        m.indexCount = GLsizei(data.indices.size());
        // The first vertex seeds both corners. Starting from the origin would stretch a mesh
        // spanning 1 to 3 into a box from 0 to 3. A mesh without vertices keeps a zero box.
        glm::vec3 lo(0.0f), hi(0.0f);
        for (size_t v = 0; v < data.vertexCount(); ++v) {
            lo = v ? glm::min(lo, data.positions[v]) : data.positions[v];
            hi = v ? glm::max(hi, data.positions[v]) : data.positions[v];
        }
        // Corners at -1 and 3 on an axis give centre 1 and half size 2.
        meshBounds[i] = {0.5f * (lo + hi), 0.5f * (hi - lo)};
        meshTriangles[i] = int64_t(data.triangleCount());
    }
}

// Records the vertex layouts before there is any data. The trail, particle and UI buffers get no
// storage here: their capacities start at 0, so the first upload() with data allocates it. That
// keeps the buffer names, so the layouts stay valid.
void GlesRenderer::Impl::initDynamicBuffers() {
    glGenVertexArrays(1, &emptyVao);

    glGenVertexArrays(1, &trailVao);
    glBindVertexArray(trailVao);
    glGenBuffers(1, &trailBuffer);
    // glVertexAttribPointer remembers the buffer bound to GL_ARRAY_BUFFER at the time of the call,
    // so each buffer must be bound before its attributes are described.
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
    // One unit quad around the origin, shared by all particles, with its corners in triangle strip
    // order: two along the bottom, then two along the top.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particleBuffer);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance), nullptr);
    // Position and colour advance once per particle while the corners above advance per vertex, so
    // one instanced draw repeats the quad for each ParticleInstance.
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
    // Locations 0 to 4 follow the fields of UiVertex. No divisor is set: each vertex of a quad
    // carries the full set of values.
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
    // Unbound so that a later index buffer binding does not end up in the UI's vertex array.
    glBindVertexArray(0);
}

bool GlesRenderer::Impl::initTextures(const RendererOptions& options, std::string& error) {
    // One opaque white texel: multiplying a colour by it changes nothing.
    const uint8_t white[4] = {255, 255, 255, 255};
    glGenTextures(1, &whiteTexture);
    glBindTexture(GL_TEXTURE_2D, whiteTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

    // A font that is already loaded is moved out of the options, so the caller's atlas must not be
    // relied on afterwards. Otherwise the font files are loaded here, and a failure ends the
    // setup.
    if (options.font && options.font->loaded())
        font = std::move(*options.font);
    else if (!font.load(options.fontPath, options.boldFontPath, error))
        return false;
    glGenTextures(1, &fontTexture);
    glBindTexture(GL_TEXTURE_2D, fontTexture);
    // Coverage is one byte a texel with rows packed tightly. With the default alignment of 4, GL
    // would step 512 bytes for a row 510 wide and skew the picture. The default is put back below
    // for other uploads.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, font.width(), font.height(), 0, GL_RED, GL_UNSIGNED_BYTE,
                 font.coverage().data());
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // The default minifying filter reads mipmaps, and only level 0 exists here, so without this
    // the texture would be incomplete and its glyphs would not show.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return true;
}

// Needs the GL context current. Deleting the name 0 does nothing, so variants that were never
// linked and objects a failed init() did not reach need no test.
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
    // `mesh` is left out because its id is a copy of one of these.
    for (const MeshProgram& m : meshVariants) glDeleteProgram(m.id);
    for (GLuint p : {trailProgram, particleProgram}) glDeleteProgram(p);
    for (const SkyProgram& p : skyPrograms) glDeleteProgram(p.id);
    for (const UiProgram& u : uiPrograms) glDeleteProgram(u.id);
    // Walks the ring from its oldest fence and wraps round: with the head at 3 and two in flight
    // it deletes slots 3 and 0.
    for (int i = 0; i < inFlightCount; ++i) glDeleteSync(inFlight[(inFlightHead + i) % kMaxFramesInFlight]);
    inFlightCount = 0;
}

}  // namespace sr::gles
