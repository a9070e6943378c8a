// The built-in meshes' sizes and their consistency: a wrong winding is culled away on screen, a
// wrong normal lights a face from behind, an index past the end crashes the driver.

#include <gtest/gtest.h>

#include <glm/gtx/norm.hpp>

#include "engine/render/mesh_data.h"

namespace sr::render {
namespace {

// One built-in mesh with the opposite corners of the box its vertices must exactly fill.
struct MeshCase {
    BuiltinMesh mesh;
    glm::vec3 min, max;
    // Tests list by the mesh's name, not by a dump of the case's bytes.
    friend void PrintTo(const MeshCase& c, std::ostream* os) { *os << builtinMeshName(c.mesh); }
};

class BuiltinMeshTest : public ::testing::TestWithParam<MeshCase> {};

// Folds all positions into one bounding box and compares it per axis, so a mesh that is too small
// fails just as one that is too large does.
TEST_P(BuiltinMeshTest, HasTheConventionalSize) {
    const MeshData& m = builtinMeshData(GetParam().mesh);
    ASSERT_FALSE(m.positions.empty());
    // Starts inside out, so the first position replaces both corners. With no positions these
    // values would remain, hence the check for empty above.
    glm::vec3 lo(1e9f), hi(-1e9f);
    for (const glm::vec3& p : m.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(lo[a], GetParam().min[a], 1e-4f) << "axis " << a;
        EXPECT_NEAR(hi[a], GetParam().max[a], 1e-4f) << "axis " << a;
    }
}

TEST_P(BuiltinMeshTest, TrianglesWindCounterClockwiseAroundTheirNormals) {
    const MeshData& m = builtinMeshData(GetParam().mesh);
    // The triangle loop uses one index for both positions and normals, so unequal lengths must
    // stop the test here.
    ASSERT_EQ(m.normals.size(), m.positions.size());
    ASSERT_EQ(m.uvs.size(), m.positions.size());
    // The loop reads three indices at a time; a leftover one or two would be read past the end.
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (const glm::vec3& n : m.normals) ASSERT_NEAR(glm::length(n), 1.0f, 1e-4f);
    for (const glm::vec2& uv : m.uvs) {
        ASSERT_GE(uv.x, -1e-5f);
        ASSERT_LE(uv.x, 1.0f + 1e-5f);
        ASSERT_GE(uv.y, -1e-5f);
        ASSERT_LE(uv.y, 1.0f + 1e-5f);
    }
    for (size_t t = 0; t < m.indices.size(); t += 3) {
        const uint32_t i0 = m.indices[t], i1 = m.indices[t + 1], i2 = m.indices[t + 2];
        // Must come before the lookups below, which are unchecked.
        ASSERT_LT(std::max({i0, i1, i2}), m.positions.size());
        const glm::vec3 face = glm::cross(m.positions[i1] - m.positions[i0], m.positions[i2] - m.positions[i0]);
        // A squared length: 1e-12 means a cross product of length 1e-6, a triangle area of 5e-7. A
        // collapsed triangle has no facing to compare.
        ASSERT_GT(glm::length2(face), 1e-12f) << "degenerate triangle " << t / 3;
        // The sum is left unnormalised because just the sign of the dot product matters. It serves
        // smooth meshes too, where the three corners' normals differ.
        const glm::vec3 normal = m.normals[i0] + m.normals[i1] + m.normals[i2];
        ASSERT_GT(glm::dot(face, normal), 0.0f) << "triangle " << t / 3 << " faces against its normals";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Meshes, BuiltinMeshTest,
    ::testing::Values(MeshCase{BuiltinMesh::Cube, glm::vec3(-0.5f), glm::vec3(0.5f)},
                      MeshCase{BuiltinMesh::Plane, {-5, 0, -5}, {5, 0, 5}},
                      MeshCase{BuiltinMesh::Sphere, glm::vec3(-0.5f), glm::vec3(0.5f)},
                      MeshCase{BuiltinMesh::Capsule, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      MeshCase{BuiltinMesh::Cylinder, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
                      MeshCase{BuiltinMesh::Octahedron, {-0.35f, -0.5f, -0.35f}, {0.35f, 0.5f, 0.35f}},
                      MeshCase{BuiltinMesh::Flag, {0, 0, 0}, {1.5f, 1, 0}},
                      MeshCase{BuiltinMesh::Quad, {-0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}}),
    [](const auto& info) { return std::string(builtinMeshName(info.param.mesh)); });

// The winding test compares triangles with their own normals, so a mesh turned over as a whole
// would pass it. Fixing the normals here settles which side is the front.
TEST(BuiltinMeshFacing, PlaneFacesUpAndQuadFacesMinusZ) {
    for (const glm::vec3& n : builtinMeshData(BuiltinMesh::Plane).normals) EXPECT_EQ(n, glm::vec3(0, 1, 0));
    for (const glm::vec3& n : builtinMeshData(BuiltinMesh::Quad).normals) EXPECT_EQ(n, glm::vec3(0, 0, -1));
}

}  // namespace
}  // namespace sr::render
