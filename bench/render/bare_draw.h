#pragma once
// The floor for the renderer's figures: the same mesh draws as a RenderList, drawn with one plain
// lit instanced shader, one call per mesh, back faces culled, nothing else (no sky, effects, UI,
// sorting or frustum culling).

#include <GLES3/gl3.h>

#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh_data.h"
#include "engine/render/render_list.h"

namespace sr::bench {

class BareDraw {
public:
    BareDraw();
    ~BareDraw();
    void draw(const render::RenderList& list);

private:
    static constexpr int kMeshes = int(std::size(render::kAllBuiltinMeshes));
    GLuint program_ = 0, instanceBuffer_ = 0;
    GLint viewProj_ = -1;
    GLuint vao_[kMeshes] = {}, vertices_[kMeshes] = {}, indices_[kMeshes] = {};
    GLsizei indexCount_[kMeshes] = {};
    GLsizeiptr capacity_ = 0;
    std::vector<glm::mat4> byMesh_[kMeshes];
    std::vector<glm::mat4> instances_;
};

}  // namespace sr::bench
