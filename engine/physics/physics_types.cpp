/*
 * Describes the physics components to the type registry, pairing each authored field's name with
 * the member that holds it. One call registers them all by running each component's reflect in
 * turn. Constraint flags have their own codec, which turns the bit set into a list of names and
 * back. Reading, writing and the error text share one table, so a name added there reaches all
 * three.
 */
#include "engine/physics/physics_types.h"

#include "engine/data/type_builder.h"
#include "engine/physics/character_joint.h"
#include "engine/physics/physics_world.h"

namespace sr {

namespace {
struct ConstraintName {
    const char* name;
    uint32_t bits;
};
// Order matters: write walks this from the end, so a name that combines others must come after
// them.
constexpr ConstraintName kConstraintNames[] = {
    {"FreezePositionX", RigidbodyConstraints::FreezePositionX},
    {"FreezePositionY", RigidbodyConstraints::FreezePositionY},
    {"FreezePositionZ", RigidbodyConstraints::FreezePositionZ},
    {"FreezeRotationX", RigidbodyConstraints::FreezeRotationX},
    {"FreezeRotationY", RigidbodyConstraints::FreezeRotationY},
    {"FreezeRotationZ", RigidbodyConstraints::FreezeRotationZ},
    {"FreezePosition", RigidbodyConstraints::FreezePosition},
    {"FreezeRotation", RigidbodyConstraints::FreezeRotation},
    {"FreezeAll", RigidbodyConstraints::FreezeAll},
};
}  // namespace

template <>
struct FieldCodec<ConstraintFlags> {
    static std::string name() {
        std::string s = "list of constraint names (";
        for (size_t i = 0; i < std::size(kConstraintNames); ++i)
            s += std::string(i ? ", " : "") + kConstraintNames[i].name;
        return s + ")";
    }
    // Names are OR-ed together, so duplicates and overlaps do no harm, and an empty list means no
    // constraints. The value is assigned only after every element is recognised; on an error it
    // keeps what it had.
    static bool read(JsonIn j, ConstraintFlags& v, LoadContext&, std::string& err) {
        // The comma operator sets the message and then returns false.
        if (!j.is_array()) return err = "expected " + name() + ", got " + jsonKind(j), false;
        uint32_t bits = 0;
        for (size_t i = 0; i < j.size(); ++i) {
            JsonIn e = j[i];
            bool found = false;
            if (e.is_string())
                for (auto& n : kConstraintNames)
                    if (e.get<std::string>() == n.name) {
                        bits |= n.bits;
                        found = true;
                    }
            if (!found)
                return err = "element " + std::to_string(i) + ": expected one of the constraint names, got " +
                             (e.is_string() ? "\"" + e.get<std::string>() + "\"" : jsonKind(e)),
                       false;
        }
        v.bits = bits;
        return true;
    }
    static void write(const ConstraintFlags& v, JsonOut j) {
        j.setArray();
        // Holds the bits not yet named. With exactly the FreezeAll bits set, the first pass writes
        // that name and leaves 0, so no narrower name matches after it.
        uint32_t left = v.bits;
        // Widest names first, so FreezeAll reads as one word.
        for (int i = int(std::size(kConstraintNames)) - 1; i >= 0; --i)
            if ((left & kConstraintNames[i].bits) == kConstraintNames[i].bits && kConstraintNames[i].bits) {
                j.append() = kConstraintNames[i].name;
                left &= ~kConstraintNames[i].bits;
            }
    }
};

void RigidBody::reflect(TypeRegistry& r) {
    TypeBuilder<RigidBody>(r, "RigidBody")
        .field("mass", &RigidBody::mass_)
        .field("isKinematic", &RigidBody::isKinematic_)
        .field("useGravity", &RigidBody::useGravity_)
        .field("constraints", &RigidBody::constraints_)
        .field("drag", &RigidBody::drag_)
        .field("angularDrag", &RigidBody::angularDrag_);
}

void Collider::reflect(TypeRegistry& r) {
    TypeBuilder<Collider>(r, "Collider").field("center", &Collider::center_).field("isTrigger", &Collider::isTrigger_);
}

// The base call ties in Collider's description, which is why center and isTrigger are not repeated
// for the shapes.
void BoxCollider::reflect(TypeRegistry& r) {
    TypeBuilder<BoxCollider>(r, "BoxCollider").base<Collider>().field("size", &BoxCollider::size_);
}

void SphereCollider::reflect(TypeRegistry& r) {
    TypeBuilder<SphereCollider>(r, "SphereCollider").base<Collider>().field("radius", &SphereCollider::radius_);
}

void CapsuleCollider::reflect(TypeRegistry& r) {
    TypeBuilder<CapsuleCollider>(r, "CapsuleCollider")
        .base<Collider>()
        .field("radius", &CapsuleCollider::radius_)
        .field("height", &CapsuleCollider::height_)
        .field("direction", &CapsuleCollider::direction_);
}

void CharacterJoint::reflect(TypeRegistry& r) {
    TypeBuilder<CharacterJoint>(r, "CharacterJoint")
        .field("connectedBody", &CharacterJoint::connectedBody)
        .field("anchor", &CharacterJoint::anchor);
}

void ConstantForce::reflect(TypeRegistry& r) {
    TypeBuilder<ConstantForce>(r, "ConstantForce")
        .field("force", &ConstantForce::force)
        .field("relativeForce", &ConstantForce::relativeForce);
}

// Collider is registered ahead of the three shapes that name it as their base. A new component
// needs its reflect called here as well.
void registerPhysicsTypes(TypeRegistry& r) {
    RigidBody::reflect(r);
    Collider::reflect(r);
    BoxCollider::reflect(r);
    SphereCollider::reflect(r);
    CapsuleCollider::reflect(r);
    ConstantForce::reflect(r);
    CharacterJoint::reflect(r);
}

}  // namespace sr
