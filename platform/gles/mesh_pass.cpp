// The lit meshes: draws grouped into instanced batches by material and mesh (opaque near to far,
// transparent back to front), the frame's lights, then one call per batch.

#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "platform/gles/renderer_impl.h"

namespace sr::gles {

void GlesRenderer::Impl::setMaterial(const render::MaterialData& m, bool textured) {
    glUniform4fv(mesh.color, 1, glm::value_ptr(m.color));
    glUniform4fv(mesh.shadeColor, 1, glm::value_ptr(m.shadeColor));
    glUniform3fv(mesh.emission, 1, glm::value_ptr(m.emission));
    glUniform1i(mesh.unlit, m.unlit ? 1 : 0);
    if (!textured) return;
    const glm::vec4 uv(m.tiling, m.offset);
    glUniform4fv(mesh.uvTransform, 1, glm::value_ptr(uv));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, textureFor(m.mainTex));
}

void GlesRenderer::Impl::useMeshProgram(const MeshProgram& p, const RenderList& list, const glm::mat4& viewProj) {
    mesh = p;
    glUseProgram(mesh.id);
    glUniformMatrix4fv(mesh.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(mesh.texture, 0);
    setLights(list);
}

namespace {

// The six planes of a view-projection's frustum (Gribb and Hartmann), each as (normal, distance):
// a point p is inside a plane when dot(n, p) + d >= 0.
void frustumPlanes(const glm::mat4& m, glm::vec4 planes[6]) {
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    planes[0] = r3 + r0;
    planes[1] = r3 - r0;
    planes[2] = r3 + r1;
    planes[3] = r3 - r1;
    planes[4] = r3 + r2;
    planes[5] = r3 - r2;
}

// A box (centre, half size) in the mesh's space, moved by `model`, against the planes: false only
// when it lies wholly outside one of them.
bool boxVisible(const glm::vec4 planes[6], const glm::mat4& model, const MeshBounds& b) {
    const glm::vec3 centre = glm::vec3(model * glm::vec4(b.centre, 1.0f));
    const glm::mat3 axes(model);
    // The world box around the moved one: each half size along the absolute of the axes.
    const glm::vec3 half = glm::abs(axes[0]) * b.half.x + glm::abs(axes[1]) * b.half.y + glm::abs(axes[2]) * b.half.z;
    for (int i = 0; i < 6; ++i) {
        const glm::vec3 n(planes[i]);
        const float reach = glm::dot(glm::abs(n), half);
        if (glm::dot(n, centre) + planes[i].w < -reach) return false;
    }
    return true;
}

}  // namespace

void GlesRenderer::Impl::drawMeshes(const RenderList& list, const glm::mat4& viewProj) {
    collectBatches(list, viewProj);
    if (batches.empty()) return;
    // Point lights vary across a face; without them the light per vertex is the light per pixel.
    int variant = list.pointLights.empty() ? kVertexLit : kPixelLit;
    if (variant == kPixelLit && !meshVariants[kPixelLit].id && !pixelLitFailed) {
        std::string error;
        if (!linkMeshVariant(kPixelLit, error)) {
            pixelLitFailed = true;
            warnOnce("the per-pixel mesh program failed (" + error + "); point lights are lit per vertex");
        }
    }
    if (!meshVariants[variant].id) variant = kVertexLit;
    // Untextured batches go first with the build that samples nothing. It is linked from the
    // second frame on, so the first frame waits for no compile; until then the textured build
    // draws them with the white texture, to the same pixels.
    int untextured = variant + kUntextured;
    if (untexturedBatches > 0 && !meshVariants[untextured].id && !untexturedFailed && frame > 1) {
        std::string error;
        if (!linkMeshVariant(untextured, error)) {
            untexturedFailed = true;
            warnOnce("the untextured mesh program failed (" + error + "); plain materials sample a white texture");
        }
    }
    upload(instanceBuffer, instanceCapacity, instances);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    // Meshes wind counter-clockwise for a right-handed view. A world with z forward reaches GL
    // through a mirrored view matrix, which turns the winding round on screen; follow it.
    glFrontFace(glm::determinant(viewProj) < 0.0f ? GL_CCW : GL_CW);
    size_t first = 0;
    if (untexturedBatches > 0 && meshVariants[untextured].id) {
        useMeshProgram(meshVariants[untextured], list, viewProj);
        submitBatches(0, untexturedBatches, false, false);
        first = untexturedBatches;
    }
    // The textured build last: the transparent pass goes on with it.
    useMeshProgram(meshVariants[variant], list, viewProj);
    submitBatches(first, opaqueBatches, false, true);
    glDisable(GL_CULL_FACE);
}

void GlesRenderer::Impl::drawTransparentMeshes() {
    if (opaqueBatches == batches.size()) return;
    glUseProgram(mesh.id);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    submitBatches(opaqueBatches, batches.size(), true, true);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_TRUE);
}

void GlesRenderer::Impl::collectBatches(const RenderList& list, const glm::mat4& viewProj) {
    static const render::MaterialData kDefaultMaterial{};
    instances.clear();
    batches.clear();
    for (auto& [key, group] : opaqueGroups) group.mats.clear();
    opaqueOrder.clear();
    transparent.clear();
    glm::vec4 planes[6];
    frustumPlanes(viewProj, planes);

    // Opaque draws grouped by material and mesh: one instanced call per group. What lies wholly
    // outside the view is left out.
    for (size_t i = 0; i < list.meshes.size(); ++i) {
        const render::MeshDraw& d = list.meshes[i];
        if (size_t(d.mesh) >= size_t(kMeshCount)) {
            warnOnce("mesh draw " + std::to_string(i) + " names unknown built-in mesh " +
                     std::to_string(int(d.mesh)) + "; skipped");
            continue;
        }
        if (!boxVisible(planes, d.model, meshBounds[int(d.mesh)])) {
            ++stats.culled;
            continue;
        }
        const render::MaterialData* m = d.material ? d.material : &kDefaultMaterial;
        if (m->transparent) {
            const glm::vec4 viewPos = list.camera.view * d.model[3];
            transparent.push_back({viewPos.z, i, &d});  // more negative is further away
        } else {
            OpaqueGroup& group = opaqueGroups[{m, int(d.mesh)}];
            if (group.mats.empty()) group.firstDraw = i;
            group.mats.push_back(d.model);
        }
    }
    for (auto it = opaqueGroups.begin(); it != opaqueGroups.end();) {
        if (it->second.mats.empty()) {
            // A material that was not drawn this frame may be gone next frame.
            it = opaqueGroups.erase(it);
            continue;
        }
        // Near to far inside the batch, so depth testing rejects hidden cubes before shading.
        std::vector<glm::mat4>& mats = it->second.mats;
        const glm::mat4& view = list.camera.view;
        auto depth = [&](const glm::mat4& m) { return -(view * m[3]).z; };
        std::sort(mats.begin(), mats.end(), [&](const glm::mat4& a, const glm::mat4& b) { return depth(a) < depth(b); });
        opaqueOrder.push_back({&it->first, &it->second});
        ++it;
    }
    std::sort(opaqueOrder.begin(), opaqueOrder.end(),
              [](const auto& a, const auto& b) { return a.second->firstDraw < b.second->firstDraw; });
    // Untextured batches first, so each build of the program is bound once.
    for (int textured = 0; textured < 2; ++textured) {
        for (const auto& [key, group] : opaqueOrder) {
            if (bool(key->first->mainTex) != bool(textured)) continue;
            const std::vector<glm::mat4>& mats = group->mats;
            batches.push_back({BuiltinMesh(key->second), key->first, instances.size(), mats.size()});
            instances.insert(instances.end(), mats.begin(), mats.end());
        }
        if (!textured) untexturedBatches = batches.size();
    }
    opaqueBatches = batches.size();
    // Transparent draws back to front, list order among equals (a plain sort with the index as
    // tie-break: a stable sort would want a buffer each frame). Neighbours that share mesh and
    // material still batch.
    std::sort(transparent.begin(), transparent.end(), [](const TransparentDraw& a, const TransparentDraw& b) {
        return a.viewZ != b.viewZ ? a.viewZ < b.viewZ : a.index < b.index;
    });
    for (const TransparentDraw& t : transparent) {
        const render::MeshDraw* d = t.draw;
        const render::MaterialData* m = d->material ? d->material : &kDefaultMaterial;
        if (batches.size() > opaqueBatches && batches.back().mesh == d->mesh && batches.back().material == m) {
            batches.back().instanceCount += 1;
        } else {
            batches.push_back({d->mesh, m, instances.size(), 1});
        }
        instances.push_back(d->model);
    }
}

void GlesRenderer::Impl::setLights(const RenderList& list) {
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

}

void GlesRenderer::Impl::submitBatches(size_t first, size_t end, bool transparentPart, bool textured) {
    if (transparentPart) {
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
    const render::MaterialData* bound = nullptr;
    for (size_t b = first; b < end; ++b) {
        const Batch& batch = batches[b];
        if (batch.material != bound) {
            setMaterial(*batch.material, textured);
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
}

}  // namespace sr::gles
