#pragma once
// The floor for the renderer's figures: the same mesh draws as a RenderList, drawn with one plain
// lit instanced shader, one call per mesh, back faces culled, nothing else (no sky, effects, UI,
// sorting or frustum culling). Like the game's frame it draws into a multisampled buffer and
// resolves it into the bound framebuffer, the least any antialiased frame that is shown pays.

#include <GLES3/gl3.h>

#include <vector>

#include <glm/glm.hpp>

#include "engine/render/mesh_data.h"
#include "engine/render/render_list.h"

namespace sr::bench {

class BareDraw {
public:
    // `samples` 0: straight into the bound framebuffer, as the renderer does without MSAA.
    explicit BareDraw(int samples = 4);
    ~BareDraw();
    void draw(const render::RenderList& list);

private:
    static constexpr int kMeshes = int(std::size(render::kAllBuiltinMeshes));
    GLuint program_ = 0, instanceBuffer_ = 0;
    GLint viewProj_ = -1;
    GLuint vao_[kMeshes] = {}, vertices_[kMeshes] = {}, indices_[kMeshes] = {};
    GLsizei indexCount_[kMeshes] = {};
    GLsizeiptr capacity_ = 0;
    int samples_ = 0;
    GLuint fbo_ = 0, color_ = 0, depth_ = 0;
    int fboWidth_ = 0, fboHeight_ = 0;
    std::vector<glm::mat4> byMesh_[kMeshes];
    std::vector<glm::mat4> instances_;
};

}  // namespace sr::bench
