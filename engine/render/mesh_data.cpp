#include "engine/render/mesh_data.h"

#include <cmath>
#include <iterator>
#include <numbers>
#include <stdexcept>
#include <string>

namespace sr::render {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

void addVertex(MeshData& m, glm::vec3 p, glm::vec3 n, glm::vec2 uv) {
    m.positions.push_back(p);
    m.normals.push_back(n);
    m.uvs.push_back(uv);
}

// A flat rectangle centred at `centre`, spanning the full vectors `u` and `v`, split into
// cols x rows cells. It faces cross(u, v).
void addGrid(MeshData& m, glm::vec3 centre, glm::vec3 u, glm::vec3 v, int cols, int rows) {
    const glm::vec3 n = glm::normalize(glm::cross(u, v));
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (int r = 0; r <= rows; ++r) {
        for (int c = 0; c <= cols; ++c) {
            const float s = float(c) / float(cols), t = float(r) / float(rows);
            addVertex(m, centre + (s - 0.5f) * u + (t - 0.5f) * v, n, {s, t});
        }
    }
    const auto stride = static_cast<uint32_t>(cols + 1);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < cols; ++c) {
            const uint32_t i0 = base + uint32_t(r) * stride + uint32_t(c);
            const uint32_t i1 = i0 + 1, i2 = i0 + stride + 1, i3 = i0 + stride;
            m.indices.insert(m.indices.end(), {i0, i1, i2, i0, i2, i3});
        }
    }
}

// One point of a profile revolved about the y axis: distance from the axis, height, the
// outward normal in the (radius, height) plane and the texture v.
struct ProfilePoint {
    float radius, y;
    glm::vec2 normal;
    float v;
};

// Revolves a profile (listed top to bottom) about y. Neighbouring points form a band of quads;
// bands that touch the axis lose their degenerate triangle.
void addLathe(MeshData& m, const std::vector<ProfilePoint>& profile, int segments) {
    const auto base = static_cast<uint32_t>(m.positions.size());
    for (const ProfilePoint& p : profile) {
        for (int s = 0; s <= segments; ++s) {
            const float a = 2.0f * kPi * float(s) / float(segments);
            const float c = std::cos(a), sn = std::sin(a);
            addVertex(m, {p.radius * c, p.y, p.radius * sn},
                      glm::normalize(glm::vec3(p.normal.x * c, p.normal.y, p.normal.x * sn)),
                      {float(s) / float(segments), p.v});
        }
    }
    const auto stride = static_cast<uint32_t>(segments + 1);
    for (size_t i = 0; i + 1 < profile.size(); ++i) {
        const bool topOnAxis = profile[i].radius == 0.0f;
        const bool bottomOnAxis = profile[i + 1].radius == 0.0f;
        for (int s = 0; s < segments; ++s) {
            const uint32_t a = base + uint32_t(i) * stride + uint32_t(s);  // top, this angle
            const uint32_t b = a + stride;                                  // bottom, this angle
            const uint32_t c = b + 1;                                       // bottom, next angle
            const uint32_t d = a + 1;                                       // top, next angle
            if (!bottomOnAxis) m.indices.insert(m.indices.end(), {a, c, b});
            if (!topOnAxis) m.indices.insert(m.indices.end(), {a, d, c});
        }
    }
}

// A flat-shaded triangle turned to face away from the origin (for convex solids around it).
void addOutwardTriangle(MeshData& m, glm::vec3 a, glm::vec3 b, glm::vec3 c, glm::vec2 ua,
                        glm::vec2 ub, glm::vec2 uc) {
    glm::vec3 n = glm::cross(b - a, c - a);
    if (glm::dot(n, a + b + c) < 0.0f) {
        std::swap(b, c);
        std::swap(ub, uc);
        n = -n;
    }
    n = glm::normalize(n);
    const auto base = static_cast<uint32_t>(m.positions.size());
    addVertex(m, a, n, ua);
    addVertex(m, b, n, ub);
    addVertex(m, c, n, uc);
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

}  // namespace

MeshData makeCube() {
    MeshData m;
    struct Face {
        glm::vec3 n, u, v;
    };
    const Face faces[] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const Face& f : faces) addGrid(m, 0.5f * f.n, f.u, f.v, 1, 1);
    return m;
}

MeshData makePlane() {
    MeshData m;
    // Ten cells a side so point lights and fog vary across it without per-pixel work.
    addGrid(m, {0, 0, 0}, {10, 0, 0}, {0, 0, -10}, 10, 10);
    return m;
}

MeshData makeSphere(int segments, int rings) {
    std::vector<ProfilePoint> profile;
    for (int r = 0; r <= rings; ++r) {
        const float phi = kPi * float(r) / float(rings);
        const float s = std::sin(phi), c = std::cos(phi);
        profile.push_back({r == 0 || r == rings ? 0.0f : 0.5f * s, 0.5f * c, {s, c},
                           1.0f - float(r) / float(rings)});
    }
    MeshData m;
    addLathe(m, profile, segments);
    return m;
}

MeshData makeCapsule(int segments, int capRings) {
    // Two half spheres of radius 0.5 whose centres sit at y = +-0.5, so the whole is 2 high.
    std::vector<ProfilePoint> profile;
    auto add = [&](float phi, float centreY, bool pole) {
        const float s = std::sin(phi), c = std::cos(phi);
        const float y = centreY + 0.5f * c;
        profile.push_back({pole ? 0.0f : 0.5f * s, y, {s, c}, (y + 1.0f) * 0.5f});
    };
    for (int r = 0; r <= capRings; ++r) add(0.5f * kPi * float(r) / float(capRings), 0.5f, r == 0);
    for (int r = 0; r <= capRings; ++r)
        add(0.5f * kPi * (1.0f + float(r) / float(capRings)), -0.5f, r == capRings);
    MeshData m;
    addLathe(m, profile, segments);
    return m;
}

MeshData makeCylinder(int segments) {
    MeshData m;
    // Caps and side apart, so the rim stays a hard edge.
    addLathe(m, {{0.0f, 1.0f, {0, 1}, 0.5f}, {0.5f, 1.0f, {0, 1}, 1.0f}}, segments);
    addLathe(m, {{0.5f, 1.0f, {1, 0}, 1.0f}, {0.5f, -1.0f, {1, 0}, 0.0f}}, segments);
    addLathe(m, {{0.5f, -1.0f, {0, -1}, 1.0f}, {0.0f, -1.0f, {0, -1}, 0.5f}}, segments);
    return m;
}

MeshData makeOctahedron() {
    MeshData m;
    const glm::vec3 top{0, 0.5f, 0}, bottom{0, -0.5f, 0};
    const float r = 0.35f;
    const glm::vec3 ring[4] = {{r, 0, 0}, {0, 0, r}, {-r, 0, 0}, {0, 0, -r}};
    for (int i = 0; i < 4; ++i) {
        const glm::vec3 a = ring[i], b = ring[(i + 1) % 4];
        addOutwardTriangle(m, top, a, b, {0.5f, 1}, {0, 0.5f}, {1, 0.5f});
        addOutwardTriangle(m, bottom, a, b, {0.5f, 0}, {0, 0.5f}, {1, 0.5f});
    }
    return m;
}

MeshData makeFlag(int columns, int rows) {
    // A cloth 1.5 wide and 1 high hanging from its left edge at the origin (where the pole is),
    // both sides drawn. The grid lets a vertex shader ripple it later.
    MeshData m;
    const glm::vec3 centre{0.75f, 0.5f, 0.0f};
    addGrid(m, centre, {-1.5f, 0, 0}, {0, 1, 0}, columns, rows);  // faces -z
    addGrid(m, centre, {1.5f, 0, 0}, {0, 1, 0}, columns, rows);   // faces +z
    return m;
}

MeshData makeQuad() {
    MeshData m;
    addGrid(m, {0, 0, 0}, {-1, 0, 0}, {0, 1, 0}, 1, 1);
    return m;
}

const MeshData& builtinMeshData(BuiltinMesh mesh) {
    static const MeshData meshes[] = {makeCube(),     makePlane(),      makeSphere(), makeCapsule(),
                                      makeCylinder(), makeOctahedron(), makeFlag(),   makeQuad()};
    const auto index = static_cast<size_t>(mesh);
    if (index >= std::size(meshes))
        throw std::out_of_range("builtinMeshData: unknown built-in mesh " + std::to_string(index));
    return meshes[index];
}

const char* builtinMeshName(BuiltinMesh mesh) {
    switch (mesh) {
        case BuiltinMesh::Cube: return "cube";
        case BuiltinMesh::Plane: return "plane";
        case BuiltinMesh::Sphere: return "sphere";
        case BuiltinMesh::Capsule: return "capsule";
        case BuiltinMesh::Cylinder: return "cylinder";
        case BuiltinMesh::Octahedron: return "octahedron";
        case BuiltinMesh::Flag: return "flag";
        case BuiltinMesh::Quad: return "quad";
    }
    return "unknown";
}

}  // namespace sr::render
