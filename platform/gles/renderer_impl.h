#pragma once
// The renderer's insides, shared by its passes (setup, meshes, sky, effects, UI): one file per
// pass, all drawing through this state. Only platform/gles includes it.

#include <GLES3/gl3.h>

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/render/mesh_data.h"
#include "platform/gles/font_atlas.h"
#include "platform/gles/gles_renderer.h"
#include "platform/gles/program_cache.h"

namespace sr::gles {

using render::BuiltinMesh;
using render::RenderList;

constexpr int kMeshCount = int(std::size(render::kAllBuiltinMeshes));

// Compiles and links one program; 0 with the shader log in `error` when it fails.
GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error, const char* defines = "");

// A built-in mesh's box in its own space, for culling.
struct MeshBounds {
    glm::vec3 centre{0.0f}, half{0.0f};
};

struct TransparentDraw {
    float viewZ;
    size_t index;
    const render::MeshDraw* draw;
};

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

// A run of UI quads drawn with one program: textured (images, text: one texture each run) or
// plain (colour and shadows, no texture).
struct UiBatch {
    bool textured;
    GLuint texture;
    GLsizei first, count;
    glm::vec4 box;  // min xy, max zw of its quads: what a quad moved past it must not touch
};

struct SkyProgram {
    GLuint id = 0;
    GLint invViewProj = -1, cameraPos = -1, top = -1, horizon = -1, bottom = -1, texture = -1, grid = -1;
};

struct UiProgram {
    GLuint id = 0;
    GLint screen = -1, texture = -1;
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
// Plain rects and shadows sample nothing: they go to the plain program's runs.
constexpr GLuint kAnyTexture = 0;
constexpr float kNoRadialFill = 2.0f;

struct GlesRenderer::Impl {
    // Every program the passes link goes through the cache (when the renderer has one).
    std::unique_ptr<ProgramCache> programCache;
    GLuint linkProgram(const char* vs, const char* fs, const char* name, std::string& error, const char* defines = "") {
        return programCache ? programCache->link(vs, fs, name, error, defines)
                            : gles::linkProgram(vs, fs, name, error, defines);
    }
    GpuMesh meshes[kMeshCount];
    int64_t meshTriangles[kMeshCount] = {};
    MeshBounds meshBounds[kMeshCount];
    // The mesh program's builds: lit per pixel or per vertex, each with or without the texture
    // (kUntextured added). `mesh` is the one drawing now. All but the vertex-lit textured one are
    // linked on first use; an untextured build that fails leaves its draws to the textured one.
    static constexpr int kPixelLit = 0, kVertexLit = 1, kUntextured = 2, kMeshVariantCount = 4;
    MeshProgram meshVariants[kMeshVariantCount];
    bool linkMeshVariant(int v, std::string& error);
    bool pixelLitFailed = false, untexturedFailed = false;
    MeshProgram mesh;
    size_t untexturedBatches = 0;  // opaque batches [0, this) have no texture
    void useMeshProgram(const MeshProgram& p, const RenderList& list, const glm::mat4& viewProj);
    // The sky's two builds: the gradient, and a picture (linked the first time a sky has one).
    static constexpr int kSkyGradient = 0, kSkyPicture = 1;
    SkyProgram skyPrograms[2];
    bool linkSkyProgram(int v, std::string& error);
    bool skyPictureFailed = false;
    GLuint trailProgram = 0, particleProgram = 0;
    static constexpr int kUiPlain = 0, kUiTextured = 1;
    UiProgram uiPrograms[2];
    bool linkUiPrograms(std::string& error);
    GLint trailViewProj = -1, particleViewProj = -1, particleRight = -1, particleUp = -1;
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
    std::vector<uint8_t> mipScratch[2];  // a texture's mipmap levels as they are made
    uint64_t frame = 0;
    glm::ivec2 defaultViewport{1, 1};

    // The 3D passes draw into a multisampled buffer of their own, resolved into the target
    // framebuffer (the window's) before the UI, which then blends one sample a pixel: GLES 3
    // cannot switch multisampling off for a draw. 0 samples: everything straight into the target.
    int msaaSamples = 0;       // asked for
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    glm::ivec2 sceneSize{0};   // the buffer's size; 0 until made
    bool sceneChecked = false;  // its first resolve was seen to work
    GLint targetFbo = 0;       // where the frame ends up: bound when draw() starts
    bool bindSceneTarget(glm::ivec2 size);
    void resolveSceneTarget(glm::ivec2 size);
    void releaseSceneTarget();

    // Reused every frame so steady play allocates nothing here.
    std::vector<glm::mat4> instances;
    std::vector<Batch> batches;
    size_t opaqueBatches = 0;
    // Opaque draws by material and mesh. A group is drawn where its first draw stands in the
    // frame's list, not in the map's (address) order: ties in depth then resolve the same way in
    // every build and run.
    struct OpaqueGroup {
        std::vector<glm::mat4> mats;
        size_t firstDraw = 0;
    };
    using OpaqueKey = std::pair<const render::MaterialData*, int>;
    std::map<OpaqueKey, OpaqueGroup> opaqueGroups;
    std::vector<std::pair<const OpaqueKey*, const OpaqueGroup*>> opaqueOrder;
    std::vector<TransparentDraw> transparent;
    std::vector<const render::PointLight*> points;
    std::vector<TrailVertex> trailVertices, trailEdges;
    std::vector<ParticleInstance> particles;
    std::vector<UiVertex> uiVertices, uiSorted;  // quads as added; the same grouped by run
    std::vector<uint32_t> uiQuadBatch;              // each quad's run
    std::vector<UiBatch> uiBatches;
    TextLayout textLayout;

    render::RenderStats stats;
    // Fences of the frames the driver may still be drawing: a ring, oldest at inFlightHead.
    static constexpr int kMaxFramesInFlight = 4;
    GLsync inFlight[kMaxFramesInFlight] = {};
    int inFlightHead = 0, inFlightCount = 0;
    int framesInFlight = 2;
    bool overlay = false;
    std::chrono::steady_clock::time_point lastFrameStart{};
    double smoothedFrameMs = 0.0;
    std::vector<std::string> warnings;
    std::unordered_set<std::string> warned;

    bool init(const RendererOptions& options, std::string& error);
    bool initPrograms(std::string& error);
    void initMeshes();
    void initDynamicBuffers();
    bool initTextures(const RendererOptions& options, std::string& error);
    void destroy();
    void warnOnce(const std::string& text);
    GLuint textureFor(const render::TexturePtr& tex);
    void drawMeshes(const RenderList& list, const glm::mat4& viewProj);
    void drawTransparentMeshes();
    void collectBatches(const RenderList& list, const glm::mat4& viewProj);
    void setLights(const RenderList& list);
    void submitBatches(size_t first, size_t end, bool transparentPart, bool textured);
    void drawSky(const RenderList& list, const glm::mat4& viewProj);
    void drawTrails(const RenderList& list, const glm::mat4& viewProj);
    void drawParticles(const RenderList& list, const glm::mat4& viewProj);
    void drawDebugLines(const RenderList& list, const glm::mat4& viewProj);
    void addUiQuad(GLuint texture, glm::vec2 min, glm::vec2 max, glm::vec2 uvMin, glm::vec2 uvMax,
                   glm::vec4 color, glm::vec2 centre, glm::vec2 halfSize, glm::vec4 params);
    void addUiElement(const render::UiDraw& ui);
    void addOverlay(glm::ivec2 screen);
    void flushUi(glm::ivec2 screen);
    void setMaterial(const render::MaterialData& m, bool textured);
    void fenceFrame();
    template <class T>
    void upload(GLuint buffer, GLsizeiptr& capacity, const std::vector<T>& data);
};

// Writes `data` at the start of `buffer`, growing its storage only when it is too small. The
// storage is not orphaned each frame: the fence per frame bounds what the driver still reads.
template <class T>
void GlesRenderer::Impl::upload(GLuint buffer, GLsizeiptr& capacity, const std::vector<T>& data) {
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const auto bytes = GLsizeiptr(data.size() * sizeof(T));
    if (bytes > capacity) {
        capacity = std::max<GLsizeiptr>(bytes, capacity * 2);
        glBufferData(GL_ARRAY_BUFFER, capacity, nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes > 0) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, data.data());
}

}  // namespace sr::gles
