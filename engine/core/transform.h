#pragma once
// Position, rotation and scale of a GameObject, relative to its parent.
// World space: x right, y up, z forward. A rotation of +90 degrees about up turns forward into
// right (clockwise seen from above). World rotation is parent rotation * local rotation; world
// scale is approximated component-wise, as common engines do.

#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace sr {

class GameObject;
class Transform;

// Lets a system hear which of the transforms it watches moved, instead of comparing every one of
// them each step: a watched transform whose world pose may have changed (its own change or an
// ancestor's), or whose object changed layer, is appended to `moved` once until the system
// clears its mark (Transform::takeMoved). A transform has two watch slots: physics watches in
// the first (kPhysicsWatch), the view culling in the second (kViewWatch).
struct TransformWatch {
    std::vector<Transform*> moved;
};

class Transform {
public:
    explicit Transform(GameObject* owner) : owner_(owner) {}
    ~Transform();
    Transform(const Transform&) = delete;
    Transform& operator=(const Transform&) = delete;

    GameObject& gameObject() const { return *owner_; }

    // Local pose.
    const glm::vec3& localPosition() const { return localPos_; }
    const glm::quat& localRotation() const { return localRot_; }
    const glm::vec3& localScale() const { return localScale_; }
    void setLocalPosition(const glm::vec3& p);
    void setLocalRotation(const glm::quat& q);
    void setLocalScale(const glm::vec3& s);
    void setLocalEulerAngles(const glm::vec3& degrees);
    glm::vec3 localEulerAngles() const;

    // World pose.
    glm::vec3 position() const;
    glm::quat rotation() const;
    glm::vec3 lossyScale() const;
    void setPosition(const glm::vec3& p);
    void setRotation(const glm::quat& q);
    void setPositionAndRotation(const glm::vec3& p, const glm::quat& q);
    const glm::mat4& localToWorld() const;
    glm::mat4 worldToLocal() const { return glm::inverse(localToWorld()); }

    glm::vec3 forward() const { return rotation() * glm::vec3(0, 0, 1); }
    glm::vec3 right() const { return rotation() * glm::vec3(1, 0, 0); }
    glm::vec3 up() const { return rotation() * glm::vec3(0, 1, 0); }

    // Moves by a world-space offset.
    void translate(const glm::vec3& worldOffset) { setPosition(position() + worldOffset); }
    // Rotates about an axis of the object's own frame.
    void rotateLocal(const glm::vec3& axis, float degrees);

    glm::vec3 transformPoint(const glm::vec3& p) const;
    glm::vec3 inverseTransformPoint(const glm::vec3& p) const;
    glm::vec3 transformDirection(const glm::vec3& d) const { return rotation() * d; }

    // Hierarchy. With keepWorldPose the object stays where it is in the world; without, its local
    // pose is kept and it moves with the new parent.
    Transform* parent() const { return parent_; }
    void setParent(Transform* newParent, bool keepWorldPose = true);
    const std::vector<Transform*>& children() const { return children_; }
    size_t childCount() const { return children_.size(); }
    Transform* child(size_t i) const { return i < children_.size() ? children_[i] : nullptr; }
    // Room for n children, for a parent that gains them during play (a growing stack).
    void reserveChildren(size_t n) { children_.reserve(n); }
    // Finds a descendant by a path of names separated by '/'.
    Transform* find(std::string_view path) const;
    Transform* root();
    bool isChildOf(const Transform* ancestor) const;

    // Bumped whenever the world pose of this transform may have changed (its own change, or an
    // ancestor's). Physics compares it to know which bodies to move.
    uint64_t version() const { return version_; }

    // Bumped whenever any transform changes parent or goes away, or any object is renamed: what
    // a look-up by path found stays what it would find while this stands still.
    static uint64_t hierarchyEpoch() { return hierarchyEpoch_; }
    static void hierarchyChanged() { ++hierarchyEpoch_; }

    // Watching (see TransformWatch), in one of the two slots. watch() queues the transform once
    // at the start; unwatch() takes it out of the list if it is queued. The watcher's own note on
    // it (what it keeps for this transform) comes back with watchData(), so a moved one needs no
    // look-up.
    enum WatchSlot : unsigned { kPhysicsWatch = 0, kViewWatch = 1 };
    void watch(TransformWatch* w, void* data = nullptr, WatchSlot slot = kPhysicsWatch);
    void unwatch(WatchSlot slot = kPhysicsWatch);
    TransformWatch* watcher(WatchSlot slot = kPhysicsWatch) const { return watch_[slot]; }
    void* watchData(WatchSlot slot = kPhysicsWatch) const { return watchData_[slot]; }
    void setWatchData(void* data, WatchSlot slot = kPhysicsWatch) { watchData_[slot] = data; }
    // Clears the mark of a transform taken from its watch's list.
    void takeMoved(WatchSlot slot = kPhysicsWatch) { watchQueued_[slot] = false; }
    // Queues it without a move (its object's layer changed).
    void notifyWatch() {
        // Inline: a moved parent calls this for every transform under it.
        if (watch_[0] && !watchQueued_[0]) queueWatch(kPhysicsWatch);
        if (watch_[1] && !watchQueued_[1]) queueWatch(kViewWatch);
    }

private:
    void invalidate();
    // This transform's own part of invalidate(): its world pose is to be worked out again.
    void markMoved();
    void queueWatch(WatchSlot slot);

    GameObject* owner_;
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    glm::vec3 localPos_{0.0f};
    glm::quat localRot_{1.0f, 0.0f, 0.0f, 0.0f};
    glm::vec3 localScale_{1.0f};
    mutable glm::mat4 world_{1.0f};
    mutable bool worldDirty_ = true;
    // The world rotation, kept until something above or here moves: physics asks for it for
    // every carried body each step, and each ask would otherwise walk up to the root.
    mutable glm::quat worldRot_{1.0f, 0.0f, 0.0f, 0.0f};
    mutable bool rotDirty_ = true;
    uint64_t version_ = 1;
    static inline uint64_t hierarchyEpoch_ = 1;
    TransformWatch* watch_[2] = {nullptr, nullptr};
    void* watchData_[2] = {nullptr, nullptr};
    bool watchQueued_[2] = {false, false};
};

glm::quat quatFromEulerDegrees(const glm::vec3& degrees);
glm::vec3 eulerDegreesFromQuat(const glm::quat& q);
// Normalised linear interpolation, taking the short way round.
glm::quat nlerp(const glm::quat& a, const glm::quat& b, float t);

}  // namespace sr
