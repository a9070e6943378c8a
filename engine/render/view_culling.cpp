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
// Things in range are looked at in turn, each every this many frames.
constexpr uint32_t kRounds = 4;
// A camera moving further in a frame has jumped (a teleport, another scene's camera): everything
// is looked at at once. Below it, a thing `d` past the far plane can wait d / kJump frames.
constexpr float kJump = 5.0f;
// The longest wait, and the wait of what has nothing to cull (an emitter that does not loop, a
// clip player that always animates): its settings are looked at again then.
constexpr uint32_t kMaxWait = 1u << 16;
constexpr uint32_t kIdleWait = 256;
// A clip player's renderers' reach is taken again after this many frames even if it stood still
// (a child moving on its own, renderers switched on or off under it).
constexpr uint32_t kReachAge = 30;

// A transform's view watch names the first of the records on it, plus one (0 is no record).
uint32_t firstRecordOn(const Transform& t) {
    return uint32_t(reinterpret_cast<uintptr_t>(t.watchData(Transform::kViewWatch))) - 1;
}
void* recordNote(uint32_t i) { return reinterpret_cast<void*>(uintptr_t(i) + 1); }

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

ViewCulling::ViewCulling() {
    entries_.reserve(256);
    again_.reserve(256);
    blockMin_.reserve(256 / kBlock + 1);
    free_.reserve(256);
    moves_.moved.reserve(256);
}

ViewCulling::~ViewCulling() { detach(); }

void ViewCulling::attach(World& world) {
    detach();
    world_ = &world;
    world.watchEnabled<Animation>(this);
    world.watchEnabled<ParticleEmitter>(this);
}

void ViewCulling::detach() {
    if (!world_) return;
    world_->unwatchEnabled<Animation>(this);
    world_->unwatchEnabled<ParticleEmitter>(this);
    release();
}

void ViewCulling::listsGone() { release(); }

void ViewCulling::release() {
    // Nobody culls them from now on: nothing is left waiting.
    for (Entry& e : entries_)
        if (e.comp) {
            e.tr->unwatch(Transform::kViewWatch);
            if (e.emitter) {
                auto* p = static_cast<ParticleEmitter*>(e.comp);
                p->cullMark = CullMark{};
                p->culled = false;
            } else {
                auto* a = static_cast<Animation*>(e.comp);
                a->cullMark = CullMark{};
                a->setCulled(false);
            }
        }
    entries_.clear();
    again_.clear();
    blockMin_.clear();
    free_.clear();
    moves_.moved.clear();
    world_ = nullptr;
}

void ViewCulling::switchedOn(Component& c) {
    const bool emitter = world_->isA<ParticleEmitter>(&c);
    uint32_t i;
    if (!free_.empty()) {
        i = free_.back();
        free_.pop_back();
    } else {
        i = uint32_t(entries_.size());
        if (entries_.size() == entries_.capacity()) {
            // Grown only past the most there ever were: pooled things switching on and off reuse
            // the free records, so steady play allocates nothing.
            const size_t n = entries_.capacity() * 2;
            entries_.reserve(n);
            again_.reserve(n);
            free_.reserve(n);
            moves_.moved.reserve(n);
            blockMin_.reserve(n / kBlock + 1);
        }
        entries_.emplace_back();
        again_.push_back(0);
        if (blockMin_.size() * kBlock < entries_.size()) blockMin_.push_back(0);
    }
    Entry& e = entries_[i];
    e = Entry{};
    e.comp = &c;
    e.tr = &c.transform();
    e.emitter = emitter;
    due(i, 0);  // looked at in the next pass
    (emitter ? static_cast<ParticleEmitter&>(c).cullMark : static_cast<Animation&>(c).cullMark).entry = i + 1;
    // One watch per transform; the records on it are chained from the one its watch names.
    if (e.tr->watcher(Transform::kViewWatch) == &moves_) {
        e.next = firstRecordOn(*e.tr);
        e.tr->setWatchData(recordNote(i), Transform::kViewWatch);
    } else {
        e.tr->watch(&moves_, recordNote(i), Transform::kViewWatch);
    }
}

void ViewCulling::switchedOff(Component& c) {
    CullMark& mark = world_->isA<ParticleEmitter>(&c) ? static_cast<ParticleEmitter&>(c).cullMark
                                                      : static_cast<Animation&>(c).cullMark;
    if (mark.entry == 0) return;
    const uint32_t i = mark.entry - 1;
    mark = CullMark{};
    Entry& e = entries_[i];
    Transform* t = e.tr;
    const uint32_t head = firstRecordOn(*t);
    if (head == i) {
        if (e.next == kNone) t->unwatch(Transform::kViewWatch);
        else t->setWatchData(recordNote(e.next), Transform::kViewWatch);
    } else {
        for (uint32_t k = head; k != kNone; k = entries_[k].next)
            if (entries_[k].next == i) {
                entries_[k].next = e.next;
                break;
            }
    }
    e = Entry{};
    again_[i] = kNone;
    free_.push_back(i);
}

bool ViewCulling::seen(uint32_t i, const glm::vec4& sphere) {
    if (sphere.w < 0.0f) {
        again_[i] = frame_ + kRounds;
        return false;
    }
    const glm::vec3 c(sphere);
    const float past = glm::length(c - eye_) - sphere.w - far_ - kMargin;
    if (past > 0.0f) {
        again_[i] = frame_ + std::clamp(uint32_t(past / kJump), 1u, kMaxWait);
        return false;
    }
    // In range: looked at every kRounds frames, each on its own turn so that a pass after a jump
    // does not repeat every kRounds frames; what is in view every 2 kRounds (found in view a few
    // frames too long, it only costs work).
    const bool inView = volume_.seesSphere(c, sphere.w + kMargin);
    const uint32_t every = inView ? 2 * kRounds : kRounds;
    again_[i] = frame_ + every - (frame_ + i) % every;
    return inView;
}

uint32_t ViewCulling::framesOutOfReach(const glm::vec3& centre, float radius) const {
    if (!hasView_) return 0;
    const float past = glm::length(centre - eye_) - radius - far_ - kMargin;
    // One frame less: the view is the one of the last pass, and the camera moves after it.
    return past > 2.0f * kJump ? std::min(uint32_t(past / kJump) - 1, kMaxWait) : 0;
}

void ViewCulling::look(uint32_t i) {
    Entry& e = entries_[i];
    ++lookedAt_;
    if (e.emitter) {
        auto* p = static_cast<ParticleEmitter*>(e.comp);
        if (p->cullingMode != ParticleCulling::Automatic || !p->looping) {
            e.culled = p->culled = false;
            again_[i] = frame_ + kIdleWait - (frame_ + i) % kIdleWait;
            return;
        }
        // Where its particles can reach: the emitter's shape, a lifetime of travel, one size.
        const glm::mat4& w = e.tr->localToWorld();
        const float shape = std::max(p->shapeRadius, 0.5f * glm::length(p->shapeSize));
        const float reach = shape * maxScale(w) + std::abs(p->startSpeed) * p->startLifetime +
                            0.5f * std::abs(p->gravity) * p->startLifetime * p->startLifetime + p->startSize;
        e.culled = p->culled = !seen(i, glm::vec4(glm::vec3(w[3]), reach));
        if (!p->culled) p->wake();  // back in view: steps again
        return;
    }
    auto* a = static_cast<Animation*>(e.comp);
    if (a->cullingType != AnimationCulling::BasedOnRenderers) {
        e.culled = false;
        again_[i] = frame_ + kIdleWait - (frame_ + i) % kIdleWait;
        return;
    }
    // The renderers' reach about the object's origin: turning (a spinning gem) keeps it, so it is
    // taken again when the object moves, or now and then.
    const glm::vec3 origin(e.tr->localToWorld()[3]);
    if (e.fresh || origin != glm::vec3(e.sphere) || frame_ - e.takenAt > kReachAge) {
        e.sphere = glm::vec4(origin, renderersReach(*world_, a->gameObject(), origin));
        e.takenAt = frame_;
        e.fresh = false;
    }
    e.culled = !seen(i, e.sphere);
    a->setCulled(e.culled);
}

void ViewCulling::animate(World& world, float) {
    if (world_ != &world) attach(world);
    const Camera* cam = Camera::main(world);
    const Input& in = world.input();
    const bool hadView = hasView_;
    hasView_ = cam && in.screenWidth() > 0 && in.screenHeight() > 0;
    ++frame_;
    lookedAt_ = 0;
    bool everything = false;
    if (hasView_) {
        volume_ = ViewVolume::of(cam->projectionMatrix(float(in.screenWidth()) / float(in.screenHeight())) *
                                 cam->viewMatrix());
        const glm::vec3 eye = cam->transform().position();
        // A camera that jumped, a far plane that moved or a view that came back: the waits were
        // reckoned for another view.
        everything = !hadView || glm::length(eye - eye_) > kJump || cam->far != far_;
        eye_ = eye;
        far_ = cam->far;
    }
    // Moved since the last pass, and culled: looked at now, since the move may have brought it
    // into view. What was seen stays seen until its turn (a spinning gem moves every frame).
    for (Transform* t : moves_.moved) {
        t->takeMoved(Transform::kViewWatch);
        for (uint32_t k = firstRecordOn(*t); k != kNone; k = entries_[k].next)
            if (entries_[k].culled && hasView_) due(k, 0);
    }
    moves_.moved.clear();
    const uint32_t n = uint32_t(entries_.size());
    if (!hasView_) {
        if (hadView) ++jumps_;
        // Nothing is culled without a view: told once, and then to what switches on meanwhile.
        for (uint32_t b = 0; b < blockMin_.size(); ++b) {
            if (cleared_ && blockMin_[b] != 0) continue;
            for (uint32_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i)
                if (entries_[i].comp && (!cleared_ || again_[i] == 0)) {
                    Entry& e = entries_[i];
                    e.culled = false;
                    if (e.emitter) static_cast<ParticleEmitter*>(e.comp)->culled = false;
                    else static_cast<Animation*>(e.comp)->setCulled(false);
                    again_[i] = kNone - 1;
                }
            blockMin_[b] = kNone - 1;
        }
        cleared_ = true;
        return;
    }
    cleared_ = false;
    if (everything) ++jumps_;
    if (everything)
        for (uint32_t i = 0; i < n; ++i)
            if (entries_[i].comp) due(i, 0);
    // Block by block: a block with nothing due (a stretch of far things) costs one compare.
    for (uint32_t b = 0; b < blockMin_.size(); ++b) {
        if (blockMin_[b] > frame_) continue;
        const uint32_t end = std::min(n, (b + 1) * kBlock);
        uint32_t least = kNone;
        for (uint32_t i = b * kBlock; i < end; ++i) {
            if (again_[i] <= frame_) look(i);
            least = std::min(least, again_[i]);
        }
        blockMin_[b] = least;
    }
}

}  // namespace sr
