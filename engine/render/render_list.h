#pragma once
// The plain data the renderer draws each frame. The presentation model fills one of these from the
// scene (cameras, mesh renderers, lights, trails, particles, the UI canvas); a renderer only reads
// it. Nothing here knows about GL, so everything that builds a frame runs and is tested headless.
//
// Conventions: world space is x right, y up, z forward (a turn of +90 degrees about y takes
// forward to right). Screen space is pixels with (0, 0) at the bottom-left corner.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/data/texture.h"
#include "engine/ui/ui_draw.h"

namespace sr::render {

enum class BuiltinMesh : uint8_t { Cube, Plane, Sphere, Capsule, Cylinder, Octahedron, Flag, Quad };

// What a mesh is drawn with. Shared between many draws (all stack cubes share one), so a change of
// the main texture or colour shows on every cube at once.
struct MaterialData {
    glm::vec4 color{1.0f};             // "_Color": multiplies the texture
    glm::vec4 shadeColor{0.0f};        // "_SColor": colour mixed in on the unlit side (0 alpha: none)
    TexturePtr mainTex;                // "_MainTex": null draws the plain colour
    glm::vec2 tiling{1.0f};
    glm::vec2 offset{0.0f};
    glm::vec3 emission{0.0f};
    bool unlit = false;
    bool transparent = false;          // drawn after opaque geometry, alpha blended, no depth write
};

struct MeshDraw {
    BuiltinMesh mesh = BuiltinMesh::Cube;
    const MaterialData* material = nullptr;  // valid for the frame; null draws a white default
    glm::mat4 model{1.0f};
};

struct DirectionalLight {
    glm::vec3 direction{0.0f, -1.0f, 0.0f};  // the way the light travels, world space, unit length
    glm::vec3 color{1.0f};
    float intensity = 1.0f;
};

struct PointLight {
    glm::vec3 position{0.0f};
    glm::vec3 color{1.0f};
    float intensity = 1.0f;
    float range = 10.0f;
};

// A vertical gradient behind everything (top, horizon, bottom), or a texture when set.
struct Sky {
    glm::vec4 top{0.35f, 0.6f, 0.95f, 1.0f};
    glm::vec4 horizon{0.8f, 0.9f, 1.0f, 1.0f};
    glm::vec4 bottom{0.9f, 0.85f, 0.8f, 1.0f};
    TexturePtr texture;
};

// Distance fog towards a colour (usually the sky's horizon), so the far track fades out instead of
// ending at a hard line. Off by default.
struct Fog {
    bool enabled = false;
    glm::vec4 color{0.8f, 0.9f, 1.0f, 1.0f};
    float start = 30.0f;  // world units from the camera
    float end = 120.0f;
};

struct CameraView {
    glm::mat4 view{1.0f};        // world to camera, already in GL's convention (camera looks down -z)
    glm::mat4 projection{1.0f};  // camera to clip
    glm::vec3 position{0.0f};
    glm::vec4 clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    bool drawSky = true;
};

// A trail as a ribbon through points, oldest first, facing the camera; fewer than two points
// draw nothing.
struct TrailDraw {
    std::vector<glm::vec3> points;
    float width = 0.5f;
    glm::vec4 startColor{1.0f};  // at the newest point
    glm::vec4 endColor{1.0f, 1.0f, 1.0f, 0.0f};  // at the oldest
};

// Camera-facing quads, one per live particle.
struct ParticleDraw {
    glm::vec3 position{0.0f};
    float size = 0.1f;
    glm::vec4 color{1.0f};
};

// A development line (see engine/render/debug_draw.h): drawn only with the frame-time overlay.
struct LineDraw {
    glm::vec3 from{0.0f};
    glm::vec3 to{0.0f};
    glm::vec4 color{1.0f};
    bool depthTest = true;
};

struct RenderList {
    int screenWidth = 0;
    int screenHeight = 0;
    CameraView camera;
    Sky sky;
    Fog fog;
    glm::vec3 ambient{0.35f};
    std::vector<DirectionalLight> directionalLights;
    std::vector<PointLight> pointLights;
    std::vector<MeshDraw> meshes;
    std::vector<TrailDraw> trails;
    std::vector<ParticleDraw> particles;
    std::vector<UiDraw> ui;
    std::vector<LineDraw> lines;

    void clear() {
        lines.clear();
        meshes.clear();
        trails.clear();
        particles.clear();
        ui.clear();
        directionalLights.clear();
        pointLights.clear();
    }
};

// Figures a renderer reports about the frame it drew last.
struct RenderStats {
    int drawCalls = 0;
    int64_t triangles = 0;
    int culled = 0;  // mesh draws left out as wholly outside the view
    double frameMs = 0.0;
};

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void draw(const RenderList& list) = 0;
    virtual RenderStats lastStats() const = 0;
};

}  // namespace sr::render
