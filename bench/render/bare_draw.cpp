/*
 * Turns a RenderList's meshes into one instanced draw call per mesh kind. The constructor uploads
 * each built-in mesh once and records its layout in a vertex array. Each draw() then groups the
 * frame's model matrices by mesh, packs them into one shared instance buffer and points each mesh
 * at its own slice. With samples_ above zero the pass goes to a multisampled framebuffer kept
 * between frames, then is resolved into the framebuffer that was bound on entry. Construction,
 * drawing and destruction need the same GL objects to be reachable from the current context.
 */
#include "bench/render/bare_draw.h"

#include <glm/gtc/type_ptr.hpp>

namespace sr::bench {

namespace {

// The mat4 at location 3 takes four locations, 3 to 6, one per column, hence the loops over four
// attributes below.
const char* const kVertex = R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 3) in mat4 a_model;
uniform mat4 u_viewProj;
out vec3 v_normal;
void main() {
    v_normal = mat3(a_model) * a_normal;
    gl_Position = u_viewProj * (a_model * vec4(a_position, 1.0));
}
)";

const char* const kFragment = R"(#version 300 es
precision mediump float;
in vec3 v_normal;
out vec4 o_color;
void main() {
    float l = 0.35 + 0.65 * max(dot(normalize(v_normal), normalize(vec3(0.3, 1.0, 0.5))), 0.0);
    o_color = vec4(vec3(0.8) * l, 1.0);
}
)";

GLuint compile(GLenum type, const char* src) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    return s;
}

}  // namespace

BareDraw::BareDraw(int samples) : samples_(samples) {
    GLuint v = compile(GL_VERTEX_SHADER, kVertex), f = compile(GL_FRAGMENT_SHADER, kFragment);
    program_ = glCreateProgram();
    glAttachShader(program_, v);
    glAttachShader(program_, f);
    glLinkProgram(program_);
    // Attached shaders are only marked here; GL frees them along with the program.
    glDeleteShader(v);
    glDeleteShader(f);
    viewProj_ = glGetUniformLocation(program_, "u_viewProj");
    glGenBuffers(1, &instanceBuffer_);
    for (int i = 0; i < kMeshes; ++i) {
        const render::MeshData& d = render::builtinMeshData(render::kAllBuiltinMeshes[i]);
        std::vector<float> vs;
        for (size_t k = 0; k < d.vertexCount(); ++k) {
            const glm::vec3 p = d.positions[k], n = d.normals[k];
            // Six floats a vertex: the stride is 24 bytes and normals start at byte 12.
            vs.insert(vs.end(), {p.x, p.y, p.z, n.x, n.y, n.z});
        }
        glGenVertexArrays(1, &vao_[i]);
        glBindVertexArray(vao_[i]);
        glGenBuffers(1, &vertices_[i]);
        glBindBuffer(GL_ARRAY_BUFFER, vertices_[i]);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vs.size() * sizeof(float)), vs.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), reinterpret_cast<void*>(3 * sizeof(float)));
        glGenBuffers(1, &indices_[i]);
        // The vertex array records this binding, so it must be bound first.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_[i]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(d.indices.size() * sizeof(uint32_t)), d.indices.data(),
                     GL_STATIC_DRAW);
        indexCount_[i] = GLsizei(d.indices.size());
        // Divisor 1 steps the matrix once per instance. The pointers wait for draw(), as the slice
        // offsets change with the instance counts.
        for (int c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(GLuint(3 + c));
            glVertexAttribDivisor(GLuint(3 + c), 1);
        }
    }
    glBindVertexArray(0);
}

BareDraw::~BareDraw() {
    for (int i = 0; i < kMeshes; ++i) {
        glDeleteVertexArrays(1, &vao_[i]);
        glDeleteBuffers(1, &vertices_[i]);
        glDeleteBuffers(1, &indices_[i]);
    }
    glDeleteBuffers(1, &instanceBuffer_);
    glDeleteProgram(program_);
    if (fbo_) glDeleteFramebuffers(1, &fbo_);
    // GL ignores zero names, so this also holds when no multisampled buffer was made.
    const GLuint rbs[] = {color_, depth_};
    glDeleteRenderbuffers(2, rbs);
}

void BareDraw::draw(const render::RenderList& list) {
    for (auto& v : byMesh_) v.clear();
    for (const render::MeshDraw& d : list.meshes)
        if (int(d.mesh) < kMeshes) byMesh_[int(d.mesh)].push_back(d.model);
    instances_.clear();
    // Packed in mesh order, so a running sum gives each slice's start.
    for (auto& v : byMesh_) instances_.insert(instances_.end(), v.begin(), v.end());
    glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer_);
    const auto bytes = GLsizeiptr(instances_.size() * sizeof(glm::mat4));
    // The buffer only grows: after 100 matrices (6400 bytes), a frame of 80 reuses the storage.
    if (bytes > capacity_) {
        capacity_ = bytes;
        glBufferData(GL_ARRAY_BUFFER, capacity_, nullptr, GL_DYNAMIC_DRAW);
    }
    if (bytes) glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, instances_.data());

    // Read before fbo_ is bound, or the resolve would target the multisampled buffer itself.
    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    const int w = list.screenWidth, h = list.screenHeight;
    if (samples_ > 0) {
        if (!fbo_) {
            glGenFramebuffers(1, &fbo_);
            glGenRenderbuffers(1, &color_);
            glGenRenderbuffers(1, &depth_);
        }
        // The stored size starts at 0x0, so the first frame allocates too.
        if (w != fboWidth_ || h != fboHeight_) {
            glBindRenderbuffer(GL_RENDERBUFFER, color_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_RGBA8, w, h);
            glBindRenderbuffer(GL_RENDERBUFFER, depth_);
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples_, GL_DEPTH_COMPONENT24, w, h);
            glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color_);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth_);
            fboWidth_ = w, fboHeight_ = h;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, fbo_);
    }
    glViewport(0, 0, w, h);
    // glClear obeys the write masks, so masks left off by earlier drawing would keep old pixels.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glClearColor(0.5f, 0.7f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glUseProgram(program_);
    const glm::mat4 viewProj = list.camera.projection * list.camera.view;
    // Back faces culled, as any renderer would (the winding follows a mirrored view, as the
    // game's does).
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // An ordinary OpenGL perspective with an unmirrored view has a negative determinant and takes
    // GL_CCW.
    glFrontFace(glm::determinant(viewProj) < 0.0f ? GL_CCW : GL_CW);
    glUniformMatrix4fv(viewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    size_t first = 0;
    for (int i = 0; i < kMeshes; ++i) {
        const size_t n = byMesh_[i].size();
        if (!n) continue;
        glBindVertexArray(vao_[i]);
        // The offset goes into the pointers, which read from the still bound instance buffer. If
        // the first mesh has 3 instances, the next starts at byte 192 and its column 2 at 224.
        for (int c = 0; c < 4; ++c)
            glVertexAttribPointer(GLuint(3 + c), 4, GL_FLOAT, GL_FALSE, sizeof(glm::mat4),
                                  reinterpret_cast<void*>(first * sizeof(glm::mat4) + size_t(c) * sizeof(glm::vec4)));
        glDrawElementsInstanced(GL_TRIANGLES, indexCount_[i], GL_UNSIGNED_INT, nullptr, GLsizei(n));
        first += n;
    }
    glBindVertexArray(0);
    glDisable(GL_CULL_FACE);
    if (samples_ > 0) {
        // The resolve, as the renderer's (with the same discard after it).
        glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
        // A multisampled blit needs identical source and destination rectangles.
        glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
        const GLenum discard[] = {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT};
        glInvalidateFramebuffer(GL_READ_FRAMEBUFFER, 2, discard);
        // Leaves the entry framebuffer bound for both reading and drawing.
        glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    }
}

}  // namespace sr::bench
