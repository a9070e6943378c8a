/*
 * Stores poses relative to a parent and derives world matrices and rotations from them when read.
 * Setters change the local values and then call invalidate, which marks the caches of the whole
 * subtree stale, renews version numbers and notifies watchers. localToWorld and rotation rebuild
 * stale caches by recursing up the parent chain. World-space setters first convert their input
 * into the parent's space, so they share the same path.
 */
#include "engine/core/transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/game_object.h"

namespace sr {

namespace {
// One counter serves all transforms, so two of them never get the same version.
uint64_t nextVersion() {
    static uint64_t v = 1;
    return ++v;
}
}  // namespace

// Euler angles in degrees, applied as common engines do: z first, then x, then y (so the
// rotation is Ry * Rx * Rz).
glm::quat quatFromEulerDegrees(const glm::vec3& d) {
    glm::vec3 r = glm::radians(d);
    glm::quat qx = glm::angleAxis(r.x, glm::vec3(1, 0, 0));
    glm::quat qy = glm::angleAxis(r.y, glm::vec3(0, 1, 0));
    glm::quat qz = glm::angleAxis(r.z, glm::vec3(0, 0, 1));
    return glm::normalize(qy * qx * qz);
}

glm::vec3 eulerDegreesFromQuat(const glm::quat& q) {
    glm::mat3 m = glm::mat3_cast(q);
    // m = Ry * Rx * Rz; m[2][1] (column 2, row 1) = -sin(x)
    float sx = -m[2][1];
    // Rounding can push the value slightly past 1, where asin would give NaN.
    sx = std::clamp(sx, -1.0f, 1.0f);
    float x = std::asin(sx);
    float y, z;
    // Near x = 90 or -90 (within about 0.8 degrees) y and z turn about the same axis and cannot be
    // told apart. z is then reported as 0 and y takes the whole turn: (90, 50, 20) comes back as
    // (90, 30, 0).
    if (std::abs(sx) < 0.9999f) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        y = std::atan2(-m[0][2], m[0][0]);
        z = 0.0f;
    }
    glm::vec3 deg = glm::degrees(glm::vec3(x, y, z));
    // Negative angles move up a full turn: -90 becomes 270.
    for (int i = 0; i < 3; ++i)
        if (deg[i] < 0) deg[i] += 360.0f;
    return deg;
}

glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t) {
    // q and -q are the same rotation; flipping one when the dot product is negative makes the
    // blend take the shorter way.
    glm::quat bb = glm::dot(a, b) < 0.0f ? -b : b;
    glm::quat r(a.w + (bb.w - a.w) * t, a.x + (bb.x - a.x) * t, a.y + (bb.y - a.y) * t,
                a.z + (bb.z - a.z) * t);
    return glm::normalize(r);
}

inline void Transform::markMoved() {
    worldDirty_ = true;
    rotDirty_ = true;
    version_ = nextVersion();
    notifyWatch();
}

// Does not stop at nodes that are already stale: each call must renew the versions and notify the
// watchers below.
void Transform::invalidate() {
    markMoved();
    // A moved parent marks its whole subtree (a stack and its cubes, a body and its limbs): the
    // children that have none of their own are marked here, without a call each; the order is
    // the same depth-first order as before.
    for (Transform* c : children_) {
        if (c->children_.empty()) c->markMoved();
        else c->invalidate();
    }
}

Transform::~Transform() {
    // Takes this pointer out of the watchers' moved lists before it dangles.
    unwatch(kPhysicsWatch);
    unwatch(kViewWatch);
    hierarchyChanged();
}

// Needs a watcher in the slot. The flag records that this transform is in its moved list, which
// unwatch relies on.
void Transform::queueWatch(WatchSlot slot) {
    watchQueued_[slot] = true;
    watch_[slot]->moved.push_back(this);
}

void Transform::watch(TransformWatch* w, void* data, WatchSlot slot) {
    if (watch_[slot] == w) {
        watchData_[slot] = data;
        return;
    }
    unwatch(slot);
    watch_[slot] = w;
    watchData_[slot] = data;
    // A new watcher gets the transform queued at once, so it learns of the present pose without
    // waiting for a move. Setting the same watcher again only replaces its data.
    if (w && !watchQueued_[slot]) queueWatch(slot);
}

void Transform::unwatch(WatchSlot slot) {
    if (watch_[slot] && watchQueued_[slot]) std::erase(watch_[slot]->moved, this);
    watch_[slot] = nullptr;
    watchData_[slot] = nullptr;
    watchQueued_[slot] = false;
}

void Transform::setLocalPosition(const glm::vec3& p) {
    localPos_ = p;
    invalidate();
}

void Transform::setLocalRotation(const glm::quat& q) {
    localRot_ = glm::normalize(q);
    invalidate();
}

void Transform::setLocalScale(const glm::vec3& s) {
    localScale_ = s;
    invalidate();
}

void Transform::setLocalEulerAngles(const glm::vec3& degrees) {
    setLocalRotation(quatFromEulerDegrees(degrees));
}

glm::vec3 Transform::localEulerAngles() const { return eulerDegreesFromQuat(localRot_); }

// A transform is marked along with its ancestors, so a clean matrix means nothing above has
// changed, and the recursion ends at the first clean one.
const glm::mat4& Transform::localToWorld() const {
    if (worldDirty_) {
        // translate * rotate * scale, then parent * local, as the affine products they are: the
        // same sums in the same order, less the terms that only add a zero row's products.
        const glm::mat3 r = glm::mat3_cast(localRot_);
        const glm::vec3 x = r[0] * localScale_.x, y = r[1] * localScale_.y, z = r[2] * localScale_.z;
        if (parent_) {
            const glm::mat4& p = parent_->localToWorld();
            world_[0] = p[0] * x.x + p[1] * x.y + p[2] * x.z;
            world_[1] = p[0] * y.x + p[1] * y.y + p[2] * y.z;
            world_[2] = p[0] * z.x + p[1] * z.y + p[2] * z.z;
            // Only the position column adds p[3]: it is a point (w = 1), while the axes are
            // directions (w = 0).
            world_[3] = p[0] * localPos_.x + p[1] * localPos_.y + p[2] * localPos_.z + p[3];
        } else {
            world_[0] = glm::vec4(x, 0.0f);
            world_[1] = glm::vec4(y, 0.0f);
            world_[2] = glm::vec4(z, 0.0f);
            world_[3] = glm::vec4(localPos_, 1.0f);
        }
        worldDirty_ = false;
    }
    return world_;
}

glm::vec3 Transform::position() const { return glm::vec3(localToWorld()[3]); }

glm::quat Transform::rotation() const {
    // A root's world rotation is its local one, so the cache is bypassed.
    if (!parent_) return localRot_;
    if (rotDirty_) {
        worldRot_ = glm::normalize(parent_->rotation() * localRot_);
        rotDirty_ = false;
    }
    return worldRot_;
}

// Multiplies scales per axis and ignores rotation, so it is exact only while no rotated child sits
// under a non-uniform scale.
glm::vec3 Transform::lossyScale() const {
    return parent_ ? parent_->lossyScale() * localScale_ : localScale_;
}

// With an unrotated parent at x = 10 and scale 2, world x = 14 is stored as local x = 2.
void Transform::setPosition(const glm::vec3& p) {
    if (parent_)
        localPos_ = glm::vec3(parent_->worldToLocal() * glm::vec4(p, 1.0f));
    else
        localPos_ = p;
    invalidate();
}

void Transform::setRotation(const glm::quat& q) {
    // World is parent * local, so local is inverse(parent) * world.
    localRot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * q) : glm::normalize(q);
    invalidate();
}

void Transform::setPositionAndRotation(const glm::vec3& p, const glm::quat& q) {
    setRotation(q);
    setPosition(p);
}

void Transform::rotateLocal(const glm::vec3& axis, float degrees) {
    // Multiplying on the right turns about the object's own axes; on the left it would turn about
    // the parent's. The axis may have any length but zero.
    setLocalRotation(localRot_ * glm::angleAxis(glm::radians(degrees), glm::normalize(axis)));
}

glm::vec3 Transform::transformPoint(const glm::vec3& p) const {
    return glm::vec3(localToWorld() * glm::vec4(p, 1.0f));
}

glm::vec3 Transform::inverseTransformPoint(const glm::vec3& p) const {
    return glm::vec3(worldToLocal() * glm::vec4(p, 1.0f));
}

void Transform::setParent(Transform* newParent, bool keepWorldPose) {
    if (newParent == parent_) return;
    // Refuse cycles: an object cannot become a child of its own descendant.
    if (newParent && (newParent == this || newParent->isChildOf(this))) return;
    // The world pose and active state must be read before the link changes, as they depend on the
    // old parent.
    glm::vec3 wp = position();
    glm::quat wr = rotation();
    glm::vec3 ws = lossyScale();
    bool wasActive = owner_->activeInHierarchy();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = newParent;
    if (parent_) parent_->children_.push_back(this);
    hierarchyChanged();
    if (keepWorldPose) {
        glm::vec3 ps = parent_ ? parent_->lossyScale() : glm::vec3(1.0f);
        // World scale 6 under a parent of scale 2 becomes local 3. Where the parent's scale is 0,
        // the world value is kept to avoid dividing by zero.
        localScale_ = glm::vec3(ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y,
                                ps.z != 0 ? ws.z / ps.z : ws.z);
        localRot_ = parent_ ? glm::normalize(glm::inverse(parent_->rotation()) * wr) : wr;
        if (parent_) {
            worldDirty_ = true;
            localPos_ = glm::vec3(parent_->worldToLocal() * glm::vec4(wp, 1.0f));
        } else {
            localPos_ = wp;
        }
    }
    // Needed even when the local values stay as they were, since the new parent gives them another
    // world pose.
    invalidate();
    owner_->parentChanged(wasActive);
}

// Walks a path relative to this transform, such as "../Arm/Hand". Empty parts and "." are skipped,
// so an empty path returns this transform and a leading slash has no effect. Going above the root
// gives null.
Transform* Transform::find(std::string_view path) const {
    const Transform* cur = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            cur = cur->parent_;
            if (!cur) return nullptr;
            continue;
        }
        const Transform* next = nullptr;
        // The first child of that name is taken, with no return to a later namesake if the rest of
        // the path fails.
        for (Transform* c : cur->children_)
            if (c->owner_->name() == part) {
                next = c;
                break;
            }
        if (!next) return nullptr;
        cur = next;
    }
    return const_cast<Transform*>(cur);
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// Starts at the parent, so a transform is not its own child; setParent tests that case separately.
bool Transform::isChildOf(const Transform* ancestor) const {
    for (const Transform* t = parent_; t; t = t->parent_)
        if (t == ancestor) return true;
    return false;
}

}  // namespace sr
