#pragma once
// Registers the physics components (RigidBody, BoxCollider, SphereCollider, CapsuleCollider,
// ConstantForce) and their authored fields.

namespace sr {
class TypeRegistry;
void registerPhysicsTypes(TypeRegistry& registry);
}  // namespace sr
