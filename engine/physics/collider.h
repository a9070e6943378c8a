#pragma once
// Colliders give an object a shape in the physics world. A collider belongs to the rigid body on
// its own object or, failing that, on the nearest ancestor (the body's compound shape); with no
// body above it, it is static. A trigger collider reports overlaps and pushes nothing.
// Enable and disable through Component::setEnabled; both take effect in the simulation at once.

#include <glm/glm.hpp>

#include "engine/core/component.h"

namespace sr {

class RigidBody;
class TypeRegistry;

namespace physics_detail {
struct ColliderRec;
class Impl;
}  // namespace physics_detail

class Collider : public Component {
public:
    ~Collider() override;

    // Offset of the shape's centre from the object's origin, in the object's frame (scaled).
    const glm::vec3& center() const { return center_; }
    void setCenter(const glm::vec3& c);
    bool isTrigger() const { return isTrigger_; }
    void setTrigger(bool trigger);

    // The body this collider moves with: the enabled RigidBody on this object or the nearest
    // ancestor; null for a static collider.
    RigidBody* attachedRigidBody() const;

    unsigned frameCallbacks() const override { return 0; }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

protected:
    Collider() = default;  // a shape comes from a derived type
    // Size fields of a derived shape changed: the simulation rebuilds the shape.
    void shapeChanged();

public:
    static void reflect(TypeRegistry& r);

private:
    friend class physics_detail::Impl;
    glm::vec3 center_{0.0f};
    bool isTrigger_ = false;
    physics_detail::ColliderRec* rec_ = nullptr;
};

class BoxCollider : public Collider {
public:
    // Full edge lengths in the object's frame, before its scale.
    const glm::vec3& size() const { return size_; }
    void setSize(const glm::vec3& s) {
        size_ = s;
        shapeChanged();
    }

public:
    static void reflect(TypeRegistry& r);

private:
    glm::vec3 size_{1.0f};
};

class SphereCollider : public Collider {
public:
    // Scaled by the largest component of the object's scale.
    float radius() const { return radius_; }
    void setRadius(float r) {
        radius_ = r;
        shapeChanged();
    }

public:
    static void reflect(TypeRegistry& r);

private:
    float radius_ = 0.5f;
};

enum class CapsuleDirection { X, Y, Z };
template <class E>
struct EnumNames;
template <>
struct EnumNames<CapsuleDirection> {
    static constexpr const char* names[] = {"X", "Y", "Z"};
};

class CapsuleCollider : public Collider {
public:
    float radius() const { return radius_; }
    // End to end, caps included (never shorter than 2 * radius).
    float height() const { return height_; }
    CapsuleDirection direction() const { return direction_; }
    void setRadius(float r) {
        radius_ = r;
        shapeChanged();
    }
    void setHeight(float h) {
        height_ = h;
        shapeChanged();
    }
    void setDirection(CapsuleDirection d) {
        direction_ = d;
        shapeChanged();
    }

public:
    static void reflect(TypeRegistry& r);

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    CapsuleDirection direction_ = CapsuleDirection::Y;
};

}  // namespace sr
