#include "engine/render/view_culling.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/anim/animation.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/mesh_data.h"
#include "engine/render/mesh_renderer.h"
#include "engine/render/particles.h"

namespace sr {

namespace {

// A few frames of camera motion, in world units.
constexpr float kMargin = 2.0f;
// Clip players and emitters are looked at in turn, one in this many each frame.
constexpr unsigned kRounds = 4;

// Each built-in mesh's bounding sphere in its own space (centre, radius).
struct MeshSphere {
    glm::vec3 centre{0.0f};
    float radius = 1.0f;
};
const MeshSphere& meshSphere(render::BuiltinMesh mesh) {
    static const auto table = [] {
        std::array<MeshSphere, std::size(render::kAllBuiltinMeshes)> t{};
        for (size_t i = 0; i < t.size(); ++i) {
            const render::MeshData& d = render::builtinMeshData(render::kAllBuiltinMeshes[i]);
            if (d.positions.empty()) continue;
            glm::vec3 lo = d.positions[0], hi = d.positions[0];
            for (const glm::vec3& p : d.positions) lo = glm::min(lo, p), hi = glm::max(hi, p);
            t[size_t(render::kAllBuiltinMeshes[i])] = {0.5f * (lo + hi), 0.5f * glm::length(hi - lo)};
        }
        return t;
    }();
    const size_t i = size_t(mesh);
    static const MeshSphere unknown{};
    return i < table.size() ? table[i] : unknown;
}

float maxScale(const glm::mat4& m) {
    const auto len2 = [](const glm::vec4& v) { return v.x * v.x + v.y * v.y + v.z * v.z; };
    return std::sqrt(std::max({len2(m[0]), len2(m[1]), len2(m[2])}));
}

// How far the renderers on `o` and under it reach from `origin` (< 0: none).
float renderersReach(World& world, GameObject& o, const glm::vec3& origin) {
    if (!o.activeSelf()) return -1.0f;
    float reach = -1.0f;
    if (const MeshRenderer* r = world.componentOf<MeshRenderer>(o); r && r->enabled()) {
        const glm::mat4& m = o.transform().localToWorld();
        const MeshSphere& s = meshSphere(r->mesh);
        reach = glm::length(glm::vec3(m * glm::vec4(s.centre, 1.0f)) - origin) + s.radius * maxScale(m);
    }
    for (Transform* ch : o.transform().children()) reach = std::max(reach, renderersReach(world, ch->gameObject(), origin));
    return reach;
}

}  // namespace

ViewVolume ViewVolume::of(const glm::mat4& m) {
    // Gribb and Hartmann: the planes from the rows of the view-projection.
    const glm::vec4 r0(m[0][0], m[1][0], m[2][0], m[3][0]), r1(m[0][1], m[1][1], m[2][1], m[3][1]),
        r2(m[0][2], m[1][2], m[2][2], m[3][2]), r3(m[0][3], m[1][3], m[2][3], m[3][3]);
    ViewVolume v;
    v.planes[0] = r3 + r0;
    v.planes[1] = r3 - r0;
    v.planes[2] = r3 + r1;
    v.planes[3] = r3 - r1;
    v.planes[4] = r3 + r2;
    v.planes[5] = r3 - r2;
    for (glm::vec4& p : v.planes) p /= glm::length(glm::vec3(p));  // distances in world units
    return v;
}

bool ViewVolume::seesSphere(const glm::vec3& c, float r) const {
    for (const glm::vec4& p : planes)
        if (glm::dot(glm::vec3(p), c) + p.w < -r) return false;
    return true;
}

// Far past the far plane, a thing waits this many frames before it is looked at again: the
// camera cannot close `kFarSlack` in that time, and a jump of the camera looks at all again.
constexpr uint32_t kFarWait = 16;
constexpr float kFarSlack = 10.0f;
constexpr float kJump = 5.0f;

bool ViewCulling::looksNow(const CullMark& m) const {
    return !hasView_ || m.epoch != epoch_ || frame_ >= m.again;  // far: waits
}

bool ViewCulling::seen(CullMark& m, const glm::vec4& sphere) {
    m.epoch = epoch_;
    m.again = 0;
    if (sphere.w < 0.0f) return false;
    const glm::vec3 c(sphere);
    if (glm::length(c - eye_) - sphere.w > far_ + kFarSlack) {
        m.again = frame_ + kFarWait;
        return false;
    }
    return volume_.seesSphere(c, sphere.w + kMargin);
}

void ViewCulling::animate(World& world, float) {
    const Camera* cam = Camera::main(world);
    const Input& in = world.input();
    hasView_ = cam && in.screenWidth() > 0 && in.screenHeight() > 0;
    if (hasView_) {
        volume_ = ViewVolume::of(cam->projectionMatrix(float(in.screenWidth()) / float(in.screenHeight())) *
                                 cam->viewMatrix());
        const glm::vec3 eye = cam->transform().position();
        // A camera that jumped (a teleport, another scene's camera): everything is looked at now.
        if (glm::length(eye - eye_) > kJump) ++epoch_;
        eye_ = eye;
        far_ = cam->far;
    }
    ++round_;
    ++frame_;
    // One in kRounds of each list a frame, in turn, so that the rest is not even touched; all of
    // it when the camera jumped or there is no view.
    const bool everything = !hasView_ || epoch_ != lastEpoch_;
    lastEpoch_ = epoch_;
    const size_t first = everything ? 0 : round_ % kRounds, stride = everything ? 1 : kRounds;
    const auto animations = world.enabledComponentsOfType<Animation>();
    for (size_t k = first; k < animations.size(); k += stride) {
        Animation* a = animations[k];
        if (!a || a->cullingType != AnimationCulling::BasedOnRenderers) continue;
        CullMark& m = a->cullMark;
        if (!looksNow(m)) continue;
        if (!hasView_) {
            a->setCulled(false);
            continue;
        }
        // The renderers' reach about the object's origin: turning (a spinning gem) keeps it, so it
        // is taken again when the object moves, or now and then (a child moving on its own).
        const glm::vec3 origin(a->transform().localToWorld()[3]);
        if (origin != glm::vec3(m.sphere) || frame_ - m.takenAt > 30) {
            m.sphere = glm::vec4(origin, renderersReach(world, a->gameObject(), origin));
            m.takenAt = frame_;
        }
        a->setCulled(!seen(m, m.sphere));
    }
    const auto emitters = world.enabledComponentsOfType<ParticleEmitter>();
    for (size_t k = first; k < emitters.size(); k += stride) {
        ParticleEmitter* e = emitters[k];
        if (!e) continue;
        if (e->cullingMode != ParticleCulling::Automatic || !e->looping) {
            e->culled = false;
            continue;
        }
        CullMark& m = e->cullMark;
        if (!looksNow(m)) continue;
        if (!hasView_) {
            e->culled = false;
            continue;
        }
        // Where its particles can reach: the emitter's shape, a lifetime of travel, one size.
        const glm::mat4& w = e->transform().localToWorld();
        const float shape = std::max(e->shapeRadius, 0.5f * glm::length(e->shapeSize));
        const float reach = shape * maxScale(w) + std::abs(e->startSpeed) * e->startLifetime +
                            0.5f * std::abs(e->gravity) * e->startLifetime * e->startLifetime + e->startSize;
        e->culled = !seen(m, glm::vec4(glm::vec3(w[3]), reach));
        if (!e->culled) e->wake();  // back in view: steps again
    }
}

}  // namespace sr
