#pragma once
// A ball-and-socket joint: holds the rigid body on this object to `connectedBody` at `anchor`
// (in this object's local space), free to turn every way. It acts while both bodies are
// simulated: a ragdoll's limbs stay on its body once it falls, and an animated character (kinematic
// limbs) is left to its animation. The two bodies do not collide with each other.
// A simulated body is also carried by its parent's transform, so a jointed body that is to swing
// freely should be a root (or under something that is not simulated) while the joint holds it.

#include <glm/glm.hpp>

#include "engine/core/component.h"
#include "engine/core/handle.h"

namespace sr {

class RigidBody;
class TypeRegistry;

class CharacterJoint : public Component {
public:
    Handle<RigidBody> connectedBody;
    glm::vec3 anchor{0.0f};

    // Whether the joint holds the two bodies in the physics world now.
    bool active() const { return active_; }

    unsigned frameCallbacks() const override { return 0; }
    void onEnable() override;
    static void reflect(TypeRegistry& r);

private:
    bool active_ = false;
    friend struct JointAccess;
};

struct JointAccess {
    static void setActive(CharacterJoint& j, bool a) { j.active_ = a; }
};

}  // namespace sr
