#pragma once
// CPU geometry of the built-in meshes. Pure C++ (no GL) so headless code can measure and test
// them; the GL renderer uploads these once.
//
// Sizes follow the usual engine conventions: cube of size 1 centred at the origin, plane 10x10 in
// XZ facing +y, sphere of diameter 1, capsule and cylinder of height 2 and diameter 1 along y,
// a gem (octahedron) about 1 high, a cloth flag hanging from its left edge, and a 1x1 quad facing -z.
// Triangles wind counter-clockwise seen from the side their normals point to.

#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/render_list.h"

namespace sr::render {

struct MeshData {
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<uint32_t> indices;

    size_t vertexCount() const { return positions.size(); }
    size_t triangleCount() const { return indices.size() / 3; }
};

// Built on first use and kept for the program's life. Throws std::out_of_range for a value
// outside the enum.
const MeshData& builtinMeshData(BuiltinMesh mesh);
// A readable name ("cube", "plane"...) for logs and test names.
const char* builtinMeshName(BuiltinMesh mesh);

inline constexpr BuiltinMesh kAllBuiltinMeshes[] = {
    BuiltinMesh::Cube,     BuiltinMesh::Plane,      BuiltinMesh::Sphere, BuiltinMesh::Capsule,
    BuiltinMesh::Cylinder, BuiltinMesh::Octahedron, BuiltinMesh::Flag,   BuiltinMesh::Quad,
};

MeshData makeCube();
MeshData makePlane();
MeshData makeSphere(int segments = 32, int rings = 16);
MeshData makeCapsule(int segments = 32, int capRings = 8);
MeshData makeCylinder(int segments = 32);
MeshData makeOctahedron();
MeshData makeFlag(int columns = 8, int rows = 4);
MeshData makeQuad();

}  // namespace sr::render
