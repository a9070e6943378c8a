#pragma once
// A rigid body makes its object move in the physics world: simulated (gravity, contacts, the
// solver) or kinematic (moved only by its transform, pushing simulated bodies out of the way).
// The colliders on its object and on descendants without a body of their own form its shape.
// Moving the object's transform teleports the body; a simulated body writes its pose back to the
// transform after every step.

#include <cstdint>

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/physics/collider.h"
#include "engine/physics/constant_force.h"

namespace sr {

namespace physics_detail {
struct BodyRec;
class Impl;
}  // namespace physics_detail

// Axes a body may not move or turn about, in world axes. Written in files as a list of names.
namespace RigidbodyConstraints {
enum : uint32_t {
    None = 0,
    FreezePositionX = 1u << 1,
    FreezePositionY = 1u << 2,
    FreezePositionZ = 1u << 3,
    FreezeRotationX = 1u << 4,
    FreezeRotationY = 1u << 5,
    FreezeRotationZ = 1u << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
}  // namespace RigidbodyConstraints

// The authored form of the constraint flags (a field type of its own for its codec).
struct ConstraintFlags {
    uint32_t bits = 0;
    bool operator==(const ConstraintFlags&) const = default;
};

class RigidBody : public Component {
public:
    ~RigidBody() override;

    float mass() const { return mass_; }
    void setMass(float m);
    bool isKinematic() const { return isKinematic_; }
    // Switching between kinematic and simulated keeps the pose; a body turned simulated starts at
    // rest unless a velocity is given afterwards.
    void setKinematic(bool kinematic);
    bool useGravity() const { return useGravity_; }
    void setUseGravity(bool g);
    // Linear and angular drag per second: velocity falls by exp(-drag * t).
    float drag() const { return drag_; }
    void setDrag(float d);
    float angularDrag() const { return angularDrag_; }
    void setAngularDrag(float d);

    uint32_t constraints() const { return constraints_.bits; }
    void setConstraints(uint32_t flags);
    void clearConstraints() { setConstraints(RigidbodyConstraints::None); }

    // World-space velocities. Frozen axes stay at zero. Setting them on a kinematic body does
    // nothing: its velocity comes from how its transform moves.
    glm::vec3 velocity() const;
    void setVelocity(const glm::vec3& v);
    glm::vec3 angularVelocity() const;  // radians per second
    void setAngularVelocity(const glm::vec3& w);
    // Changes the velocity at once by `dv`, whatever the mass.
    void addVelocityChange(const glm::vec3& dv) { setVelocity(velocity() + dv); }
    // A force for the next step only (mass-dependent), world space.
    void addForce(const glm::vec3& f);

    // Resting bodies fall asleep; moving the transform or setting a velocity wakes them.
    bool isSleeping() const;
    void wakeUp();

    unsigned frameCallbacks() const override { return 0; }
    void onEnable() override;
    void onDisable() override;
    void onDestroy() override;

public:
    static void reflect(TypeRegistry& r);

private:
    friend class physics_detail::Impl;
    void propertiesChanged();

    float mass_ = 1.0f;
    bool isKinematic_ = false;
    bool useGravity_ = true;
    ConstraintFlags constraints_;
    float drag_ = 0.0f;
    float angularDrag_ = 0.05f;
    // Held here while the body is outside the simulation (or before it joins).
    glm::vec3 velocity_{0.0f};
    glm::vec3 angularVelocity_{0.0f};
    physics_detail::BodyRec* rec_ = nullptr;
};

}  // namespace sr
